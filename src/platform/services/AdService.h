#pragma once
// The primary advertising service, and the settings of both simulated services (the secondary one is
// the AdsManager component). Whether an advert is ready and how a rewarded one ends come from
// assets/settings.json ("ads.primary.*", "ads.secondary.*") or from command-line overrides, and every
// request with what was shown is written to the log as one line.
#include <functional>
#include <string>
#include <string_view>

namespace tri {

// How a shown advert ended, as reported to a result callback.
enum class AdResult { Failed, Skipped, Finished };

// "Failed", "Skipped" or "Finished".
const char* adResultName(AdResult r);

// Readiness and results of the simulated services. A value set here wins over the settings file
// for the rest of the running engine's run (the runner sets them from the command line).
class AdSettings {
 public:
  // Keys: "ads.primary.defaultReady", "ads.primary.rewardedReady", "ads.secondary.interstitialReady",
  // "ads.secondary.rewardedLoaded" take true/false (or 1/0); "ads.primary.rewardedResult" and
  // "ads.secondary.rewardedResult" take Failed, Skipped or Finished. Any other key or value is
  // refused: false with `error` set, nothing changed.
  static bool override(std::string_view key, std::string_view value, std::string* error = nullptr);
  // Whether override(key, value) would be accepted, without setting anything.
  static bool check(std::string_view key, std::string_view value, std::string* error = nullptr);
  // Forgets every override (tests).
  static void clearOverrides();

  // The effective values: the override, else the running engine's setting, else `fallback`.
  static bool flag(std::string_view key, bool fallback);
  // A result key; a value in the settings that is not a result name logs one warning and reads as Failed.
  static AdResult result(std::string_view key, AdResult fallback);
};

// The primary advertising service, reached through static calls. Nothing is ready until it has been
// initialised. Result callbacks run at once, inside show(), on the caller's thread.
class AdService {
 public:
  // The placement that plain isReady()/show() mean.
  static constexpr const char* kDefaultPlacement = "video";
  // The rewarded placement.
  static constexpr const char* kRewardedPlacement = "rewardedVideo";

  // Starts the service for `gameId` (the build's "build.adGameId"); calling it again only logs.
  static void initialize(std::string_view gameId, bool testMode);
  static bool isInitialized();
  static bool testMode();
  // Whether `placement` has an advert to show; an empty name means the default placement. Unknown
  // placements and an uninitialised service are never ready.
  static bool isReady(std::string_view placement = {});
  // Shows `placement` (empty: the default) if it is ready; otherwise shows nothing. One log line.
  static void show(std::string_view placement = {});
  // The same, then reports the result to `callback`: Failed when the advert was not ready, else the
  // configured result of that placement (the default placement always finishes).
  static void show(std::string_view placement, std::function<void(AdResult)> callback);
  // Forgets the initialisation (engine shutdown, tests).
  static void reset();
};

}  // namespace tri
