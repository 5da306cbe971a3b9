#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace tri {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}

// Length of the well-formed UTF-8 sequence at `i` (1 to 4), or 0 when the byte there starts none:
// a stray continuation byte, an overlong form, a surrogate, a code point beyond U+10FFFF or a cut-off
// sequence. C1 control characters (U+0080 to U+009F) count as none either: terminals obey them.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // range of the second byte
  if (c == 0xc2) {
    n = 2;
    lo = 0xa0;  // C2 80..C2 9F are the C1 controls
  } else if (c >= 0xc3 && c <= 0xdf) {
    n = 2;
  } else if (c == 0xe0) {
    n = 3;
    lo = 0xa0;
  } else if (c == 0xed) {
    n = 3;
    hi = 0x9f;
  } else if (c >= 0xe1 && c <= 0xef) {
    n = 3;
  } else if (c == 0xf0) {
    n = 4;
    lo = 0x90;
  } else if (c >= 0xf1 && c <= 0xf3) {
    n = 4;
  } else if (c == 0xf4) {
    n = 4;
    hi = 0x8f;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xbf) return 0;
  return n;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool needsEscaping(std::string_view text) {
  if (text.size() > kMaxLogLineBytes) return true;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8Length(text, i);
    if (n == 0 || (n == 1 && isControl(static_cast<unsigned char>(text[i])))) return true;
    i += n;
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
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = utf8Length(text, i);
    // A character is kept whole or not at all, so a cut never leaves half of one.
    if (i + std::max<std::size_t>(n, 1) > maxLength) break;
    auto c = static_cast<unsigned char>(text[i]);
    if (n == 0 || (n == 1 && isControl(c))) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  if (i < text.size()) out += "...";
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
