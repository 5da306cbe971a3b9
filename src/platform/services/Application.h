#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tri {

// The application as the game sees it: quitting, its package identifier and outside web pages.
class Application {
 public:
  // Asks the running engine to quit (Engine::requestQuit; the loop owner stops); one log line.
  static void quit();
  // The package identifier of the build ("build.packageIdentifier" in settings.json); empty when unset.
  static std::string identifier();
  // Opens an http or https address in the desktop's browser (xdg-open, started directly, never through a
  // shell; the address is passed as one argument). Any other scheme, an address without a host, one
  // holding spaces or control characters, or one longer than 8192 bytes is refused with one warning
  // line. While headless (the default) the address is only logged. Returns whether it was accepted.
  static bool openURL(std::string_view url);
  // True when `url` is an address openURL accepts.
  static bool isOpenableURL(std::string_view url);
  // Headless runs (tests, autoplay, benchmarks) never start programs; the desktop viewer turns this off
  // (per running engine; on by default).
  static void setHeadless(bool headless);
  static bool headless();
  // Where accepted addresses open when not headless, in place of xdg-open: a browser page opens them in
  // a new tab. The opener gets a checked address and says whether it opened; empty restores xdg-open.
  using UrlOpener = std::function<bool(const std::string& address)>;
  static void setUrlOpener(UrlOpener opener);
};

// Graphics quality levels, named by "quality.names" in settings.json. The level starts at
// "quality.defaultLevel" when that is a valid index, else at the highest level, and lasts for the run.
class GraphicsQuality {
 public:
  // Selects level `index` (0-based). An index outside the names logs one warning and keeps the level;
  // returns whether the level was set.
  static bool setQualityLevel(int index);
  static int getQualityLevel();
  // The level names in order; empty when settings.json names none.
  static std::vector<std::string> names();
  // Back to the starting level (tests).
  static void reset();
};

}  // namespace tri
