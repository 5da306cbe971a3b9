#include "platform/core/Log.h"

#include <cstdio>
#include <sstream>

namespace tri {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}

bool needsEscaping(std::string_view text) {
  if (text.size() > kMaxLogLineBytes) return true;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void emit(LogLevel level, std::string_view raw) {
  // The last guard of one call, one line: a message that forgot to quote its outside text through
  // printable() still cannot split or colour the log.
  std::string escaped;
  std::string_view text = raw;
  if (needsEscaping(raw)) {
    escaped = printable(raw, kMaxLogLineBytes);
    text = escaped;
  }
  if (auto& s = sink()) {
    s(level, std::string(text));
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // Lines must reach a pipe in order even if the process dies right after.
  std::fflush(stdout);
}
}  // namespace

namespace Debug {
void log(std::string_view text) { emit(LogLevel::Info, text); }
void logWarning(std::string_view text) { emit(LogLevel::Warning, text); }
void logError(std::string_view text) { emit(LogLevel::Error, text); }
}  // namespace Debug

std::string printable(std::string_view text, std::size_t maxLength) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < maxLength; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > maxLength) out += "...";
  return out;
}

std::string withoutJsonPrefix(std::string message) {
  if (message.rfind("[json.exception.", 0) == 0)
    if (auto close = message.find("] "); close != std::string::npos) message.erase(0, close + 2);
  return message;
}

LogSink setLogSink(LogSink s) {
  LogSink previous = std::move(sink());
  sink() = std::move(s);
  return previous;
}

LogCapture::LogCapture() {
  previous_ = setLogSink([this](LogLevel level, const std::string& text) { lines_.push_back({level, text}); });
}

LogCapture::~LogCapture() { setLogSink(std::move(previous_)); }

int LogCapture::count(std::string_view text) const {
  int n = 0;
  for (const auto& l : lines_) n += l.text == text;
  return n;
}

int LogCapture::countContaining(std::string_view fragment) const {
  int n = 0;
  for (const auto& l : lines_) n += l.text.find(fragment) != std::string::npos;
  return n;
}

int LogCapture::errors() const {
  int n = 0;
  for (const auto& l : lines_) n += l.level == LogLevel::Error;
  return n;
}

int LogCapture::warnings() const {
  int n = 0;
  for (const auto& l : lines_) n += l.level == LogLevel::Warning;
  return n;
}

std::string LogCapture::dump() const {
  std::ostringstream out;
  for (const auto& l : lines_) out << l.text << '\n';
  return out.str();
}

}  // namespace tri
