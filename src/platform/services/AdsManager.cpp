/*
 * A scene component that simulates interstitial and rewarded adverts with log lines, taking
 * readiness and results from AdSettings. It keeps no state but its listeners and does not depend
 * on AdService::initialize().
 */
#include "platform/services/AdsManager.h"

#include "platform/core/Log.h"

namespace tri {

// The cast picks the overload without arguments, since the bare name would be ambiguous.
void AdsManager::describe(Describe<AdsManager>& d) {
  d.call("showInterstitial", &AdsManager::showInterstitial)
      .call("showRewardedVideo", static_cast<void (AdsManager::*)()>(&AdsManager::showRewardedVideo));
}

// Counts as loaded when neither an override nor a setting says otherwise.
bool AdsManager::isInterstitialLoaded() const { return AdSettings::flag("ads.secondary.interstitialReady", true); }

bool AdsManager::isRewardedVideoLoaded() const { return AdSettings::flag("ads.secondary.rewardedLoaded", true); }

void AdsManager::showInterstitial() {
  if (isInterstitialLoaded())
    Debug::log("ads: secondary: showed interstitial");
  else
    Debug::log("ads: secondary: show interstitial: none loaded; nothing shown");
}

void AdsManager::showRewardedVideo() { showRewardedVideo(nullptr); }

void AdsManager::showRewardedVideo(std::function<void(AdResult)> callback) {
  AdResult result = AdResult::Failed;
  if (isRewardedVideoLoaded()) {
    result = AdSettings::result("ads.secondary.rewardedResult", AdResult::Finished);
    Debug::log(std::string("ads: secondary: showed rewarded video: ") + adResultName(result));
  } else {
    Debug::log("ads: secondary: show rewarded video: none loaded; nothing shown");
  }
  // A listener may add another listener; iterate over what was there when the result came.
  auto listeners = rewardedListeners_;
  // Empty functions can be in the list, and calling one would throw std::bad_function_call.
  for (auto& l : listeners)
    if (l) l(result);
  if (callback) callback(result);
}

// There is no removal and no duplicate check: a listener added twice is called twice per result.
void AdsManager::addRewardedListener(std::function<void(AdResult)> listener) {
  rewardedListeners_.push_back(std::move(listener));
}

}  // namespace tri
