/*
 * Simulates an advertising service: nothing is displayed, and a show request ends as a log line
 * and a result. show() asks isReady(), which asks AdSettings, where a command-line override is
 * looked up first, then the engine's settings, then the caller's fallback. Two stores are
 * involved: the initialisation state lasts for the process, while overrides belong to the current
 * run. initialize() has to succeed before show() can report anything but Failed.
 */
#include "platform/services/AdService.h"

#include <map>
#include <optional>

#include "platform/core/EngineCore.h"
#include "platform/core/Log.h"

namespace tri {

namespace {

// Process-wide like the advertising SDK it stands for: initialised once, kept across scene loads.
struct PrimaryState {
  bool initialized = false;
  // Here it just adds a note to log lines; readiness and results do not depend on it.
  bool testMode = false;
  std::string gameId;
};
// Built on first use. reset() assigns a fresh value into the same object, so references to it stay
// valid.
PrimaryState& primary() {
  static PrimaryState s;
  return s;
}

// The command line's --ad values, for this run only.
struct AdOverrides {
  // Raw text as given, parsed again on each read. std::less<> lets find() take a string_view
  // without building a string.
  std::map<std::string, std::string, std::less<>> values;
};
std::map<std::string, std::string, std::less<>>& overrides() { return perRunState<AdOverrides>().values; }

// These key lists decide what override() accepts. A new setting read through flag() or result()
// must be added to the matching list before it can be overridden.
bool isFlagKey(std::string_view key) {
  return key == "ads.primary.defaultReady" || key == "ads.primary.rewardedReady" ||
         key == "ads.secondary.interstitialReady" || key == "ads.secondary.rewardedLoaded";
}
bool isResultKey(std::string_view key) {
  return key == "ads.primary.rewardedResult" || key == "ads.secondary.rewardedResult";
}

// The match is exact, so "True" is not accepted. The optional keeps unreadable text apart from a
// real false.
std::optional<bool> parseFlag(std::string_view v) {
  if (v == "true" || v == "1") return true;
  if (v == "false" || v == "0") return false;
  return std::nullopt;
}
std::optional<AdResult> parseResult(std::string_view v) {
  if (v == "Failed") return AdResult::Failed;
  if (v == "Skipped") return AdResult::Skipped;
  if (v == "Finished") return AdResult::Finished;
  return std::nullopt;
}

std::string placementName(std::string_view placement) {
  return placement.empty() ? std::string(AdService::kDefaultPlacement) : std::string(placement);
}

}  // namespace

const char* adResultName(AdResult r) {
  switch (r) {
    case AdResult::Failed:
      return "Failed";
    case AdResult::Skipped:
      return "Skipped";
    case AdResult::Finished:
      return "Finished";
  }
  // Reached only for a value outside the enumeration.
  return "Failed";
}

// The key picks the parser, so "Finished" is refused for a readiness key and "true" for a result
// key. `error` may be null.
bool AdSettings::check(std::string_view key, std::string_view value, std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  // Both come from the command line.
  const std::string k = printable(key, kMaxQuotedText), v = printable(value, kMaxQuotedText);
  if (isFlagKey(key)) {
    if (!parseFlag(value)) return fail("ads: '" + k + "' takes true or false, not '" + v + "'");
  } else if (isResultKey(key)) {
    if (!parseResult(value)) return fail("ads: '" + k + "' takes Failed, Skipped or Finished, not '" + v + "'");
  } else {
    return fail("ads: unknown setting '" + k + "'");
  }
  return true;
}

bool AdSettings::override(std::string_view key, std::string_view value, std::string* error) {
  if (!check(key, value, error)) return false;
  // Setting the same key again replaces the earlier value.
  overrides()[std::string(key)] = std::string(value);
  return true;
}

void AdSettings::clearOverrides() { overrides().clear(); }

// An override of "0" yields false even if the settings say true. With no engine running, the
// settings step is skipped.
bool AdSettings::flag(std::string_view key, bool fallback) {
  auto it = overrides().find(key);
  if (it != overrides().end())
    if (auto v = parseFlag(it->second)) return *v;
  if (EngineCore* e = EngineCore::tryCurrent()) return e->settings().getBool(key, fallback);
  return fallback;
}

AdResult AdSettings::result(std::string_view key, AdResult fallback) {
  auto it = overrides().find(key);
  if (it != overrides().end())
    if (auto v = parseResult(it->second)) return *v;
  EngineCore* e = EngineCore::tryCurrent();
  // An absent key gives the fallback, while a key that is present but unreadable goes on to the
  // warning. With fallback Finished, a missing key gives Finished but the text "finished" gives
  // Failed, with a warning on every read.
  if (!e || !e->settings().has(key)) return fallback;
  std::string text = e->settings().getString(key, "");
  if (auto v = parseResult(text)) return *v;
  // A mistyped result must not hand out rewards: treat it as an advert that failed.
  Debug::logWarning("ads: settings.json: '" + std::string(key) + "' is '" + text +
                    "', not Failed, Skipped or Finished; reading it as Failed");
  return AdResult::Failed;
}

void AdService::initialize(std::string_view gameId, bool testMode) {
  PrimaryState& s = primary();
  // Tested before the game id, so a repeated call changes neither the id nor the test mode.
  if (s.initialized) {
    Debug::log("ads: primary: initialize again with game id '" + std::string(gameId) + "' ignored; already running");
    return;
  }
  // The state stays uninitialised here, so a later call with an id can still start the service.
  if (gameId.empty()) {
    Debug::logWarning(
        "ads: primary: initialize without a game id; set build.adGameId in settings.json. The service stays off");
    return;
  }
  s.initialized = true;
  s.testMode = testMode;
  s.gameId = std::string(gameId);
  Debug::log("ads: primary: initialised with game id '" + s.gameId + "', test mode " + (testMode ? "on" : "off"));
}

bool AdService::isInitialized() { return primary().initialized; }
bool AdService::testMode() { return primary().testMode; }

bool AdService::isReady(std::string_view placement) {
  if (!primary().initialized) return false;
  std::string name = placementName(placement);
  if (name == kDefaultPlacement) return AdSettings::flag("ads.primary.defaultReady", true);
  if (name == kRewardedPlacement) return AdSettings::flag("ads.primary.rewardedReady", true);
  return false;
}

// The null pointer becomes an empty std::function, which the other overload does not call.
void AdService::show(std::string_view placement) { show(placement, nullptr); }

// `result` starts as Failed, so both refusal branches report that without setting it. The callback
// comes last, after the log line, so one that calls show() again does not mix the two requests'
// output.
void AdService::show(std::string_view placement, std::function<void(AdResult)> callback) {
  std::string name = placementName(placement);
  AdResult result = AdResult::Failed;
  if (!primary().initialized) {
    Debug::log("ads: primary: show '" + name + "' before initialize; nothing shown");
  } else if (!isReady(name)) {
    Debug::log("ads: primary: show '" + name + "': not ready; nothing shown");
  } else {
    // Only the rewarded placement reads a configured result.
    result = name == kRewardedPlacement ? AdSettings::result("ads.primary.rewardedResult", AdResult::Finished)
                                        : AdResult::Finished;
    Debug::log("ads: primary: showed '" + name + "'" + (primary().testMode ? " (test mode)" : "") + ": " +
               adResultName(result));
  }
  if (callback) callback(result);
}

// Overrides are kept; clearOverrides() drops those.
void AdService::reset() { primary() = PrimaryState{}; }

}  // namespace tri
