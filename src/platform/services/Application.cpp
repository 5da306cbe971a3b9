/*
 * Offers application-wide services: quitting, the package identifier, opening web addresses and
 * the quality level. Headless mode, the URL opener and the chosen level live in one per-run set of
 * flags; settings are read from the running engine, with defaults when there is none. openURL()
 * checks the address, then either logs it, calls the installed opener or starts xdg-open as a
 * child process. Those children are remembered and collected on later calls.
 */
#include "platform/services/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Compat.h"
#include "platform/core/EngineCore.h"
#include "platform/core/Log.h"

// POSIX leaves it to the program to declare this; posix_spawnp gets it so that the child inherits
// the environment.
extern char** environ;

namespace tri {

namespace {

// The application's flags, one set per run.
struct AppFlags {
  // Until setHeadless(false) is called in a run, openURL() only logs.
  bool headless = true;
  Application::UrlOpener opener;
  int qualityLevel = -1;  // -1: not chosen yet, the starting level applies
};
AppFlags& flags() { return perRunState<AppFlags>(); }

// Browsers opened earlier; reaped without waiting so none lingers as a zombie.
std::vector<pid_t>& openers() {
  // Kept for the process and not per run, so a child started in one run can still be collected in
  // a later one.
  static std::vector<pid_t> pids;
  return pids;
}

void reapOpeners() {
  auto& pids = openers();
  for (auto it = pids.begin(); it != pids.end();) {
    int status = 0;
    // WNOHANG makes waitpid return 0 for a child that is still running, which stays listed. ECHILD
    // means there is no such child left to wait for, so its entry is dropped too.
    pid_t r = waitpid(*it, &status, WNOHANG);
    if (r == *it || (r < 0 && errno == ECHILD))
      it = pids.erase(it);
    else
      ++it;
  }
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::vector<std::string> qualityNames() {
  if (EngineCore* e = EngineCore::tryCurrent()) return e->settings().getStringList("quality.names");
  return {};
}

// The last level is the default. With three names, a setting of 1 gives 1, while 5, -1 or no
// setting gives 2. With no names the level is 0.
int startingLevel(const std::vector<std::string>& names) {
  if (names.empty()) return 0;
  int fallback = static_cast<int>(names.size()) - 1;
  int wanted = fallback;
  if (EngineCore* e = EngineCore::tryCurrent()) wanted = e->settings().getInt("quality.defaultLevel", fallback);
  return wanted >= 0 && wanted < static_cast<int>(names.size()) ? wanted : fallback;
}

}  // namespace

void Application::quit() {
  Debug::log("application: quit requested");
  // Without an engine the request is only logged.
  if (EngineCore* e = EngineCore::tryCurrent()) e->requestQuit();
}

std::string Application::identifier() {
  if (EngineCore* e = EngineCore::tryCurrent()) return e->settings().getString("build.packageIdentifier", "");
  return {};
}

bool Application::isOpenableURL(std::string_view url) {
  // Browsers cut addresses far shorter than this; anything longer is not a page of ours.
  if (url.size() > 8192) return false;
  std::size_t schemeLength;
  if (startsWithNoCase(url, "https://"))
    schemeLength = 8;
  else if (startsWithNoCase(url, "http://"))
    schemeLength = 7;
  else
    return false;
  // Refuses spaces, control characters and DEL. The unsigned type matters: as signed char, bytes
  // from 0x80 up would be negative and be refused as well.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  std::string_view rest = url.substr(schemeLength);
  // The host part ends at the first '/', '?' or '#', or at the end of the text. From "host:80/x"
  // it is "host:80"; from ":80/x" it is ":80", which has a port but no host and fails the last
  // test.
  std::size_t hostEnd = rest.find_first_of("/?#");
  std::string_view host = rest.substr(0, hostEnd);
  // userinfo@ is not a host; an address that is only that has none.
  if (auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
  return !host.empty() && host.front() != ':';
}

// True means the request was accepted, not that a page appeared. Headless mode is tested first, so
// an installed opener is not called there.
bool Application::openURL(std::string_view url) {
  if (!isOpenableURL(url)) {
    Debug::logWarning("application: refused to open '" + printable(url) +
                      "': only http and https addresses with a host are opened");
    return false;
  }
  std::string address(url);
  if (flags().headless) {
    Debug::log("application: open URL '" + address + "' (headless: not opened)");
    return true;
  }
  if (flags().opener) {
    if (!flags().opener(address)) {
      Debug::logWarning("application: could not open '" + address + "'");
      return false;
    }
    Debug::log("application: open URL '" + address + "'");
    return true;
  }
  reapOpeners();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Gives the child an empty standard input, so it cannot take input meant for this process.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string program = "xdg-open";
  // The address is passed as one argument and no shell parses it here, so characters such as '&'
  // keep their plain meaning. argv needs writable strings, hence the local copies.
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so rc goes to strerror and errno is not used.
  // Zero says the child was started, not how it ended.
  if (rc != 0) {
    Debug::logWarning("application: could not start xdg-open for '" + address + "': " + std::strerror(rc));
    return false;
  }
  // Collected by reapOpeners() on a later call that gets as far as starting a browser.
  openers().push_back(pid);
  Debug::log("application: open URL '" + address + "'");
  return true;
}

void Application::setHeadless(bool headless) { flags().headless = headless; }
void Application::setUrlOpener(UrlOpener opener) { flags().opener = std::move(opener); }
bool Application::headless() { return flags().headless; }

bool GraphicsQuality::setQualityLevel(int index) {
  std::vector<std::string> n = qualityNames();
  if (index < 0 || index >= static_cast<int>(n.size())) {
    int current = getQualityLevel();
    // The empty list is handled apart because n.size() - 1 would wrap round to a huge number.
    std::string range = n.empty() ? std::string("no levels are named (quality.names in settings.json)")
                                  : "the levels are 0.." + std::to_string(n.size() - 1);
    Debug::logWarning("quality: level " + std::to_string(index) + " does not exist; " + range + "; level stays " +
                      std::to_string(current));
    return false;
  }
  flags().qualityLevel = index;
  Debug::log("quality: level " + std::to_string(index) + " '" + n[static_cast<std::size_t>(index)] + "'");
  return true;
}

// The starting level is worked out on each call and not stored, so it follows the settings until a
// level is chosen.
int GraphicsQuality::getQualityLevel() {
  if (flags().qualityLevel >= 0) return flags().qualityLevel;
  return startingLevel(qualityNames());
}

std::vector<std::string> GraphicsQuality::names() { return qualityNames(); }

void GraphicsQuality::reset() { flags().qualityLevel = -1; }

}  // namespace tri
