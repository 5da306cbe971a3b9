#pragma once
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/services/AdService.h"

namespace tri {

// The secondary advertising service as a scene component: the game finds it in the scene and asks it
// for an interstitial or a rewarded video. It needs no initialisation.
class AdsManager : public Behaviour {
 public:
  static void describe(Describe<AdsManager>& d);

  // Shows an interstitial advert if one is loaded ("ads.secondary.interstitialReady"); one log line.
  void showInterstitial();
  bool isInterstitialLoaded() const;
  // Whether a rewarded video is loaded ("ads.secondary.rewardedLoaded").
  bool isRewardedVideoLoaded() const;
  // Shows the rewarded video if one is loaded; its result ("ads.secondary.rewardedResult", Finished by
  // default) goes to every listener added with addRewardedListener, then to `callback` if given.
  // When none is loaded, nothing is shown and the result is Failed.
  void showRewardedVideo();
  void showRewardedVideo(std::function<void(AdResult)> callback);
  // Listeners live as long as this component; a listener must not outlive what it captures.
  void addRewardedListener(std::function<void(AdResult)> listener);

 private:
  std::vector<std::function<void(AdResult)>> rewardedListeners_;
};

}  // namespace tri
