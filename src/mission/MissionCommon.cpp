/*
 * Gives the mission components small helpers that keep no state: each call reads the stored
 * settings or looks up its scene object afresh. A lookup that finds nothing ends in a warning
 * naming the caller and a normal return, so the button handler or scene change that asked carries
 * on.
 */
#include "mission/MissionCommon.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/present/AudioSource.h"
#include "platform/present/ui/UIGraphics.h"
#include "platform/services/AdService.h"
#include "platform/services/AdsManager.h"
#include "platform/services/Prefs.h"

namespace tri::mission {

void playClickSound(const Component& caller, int soundDefault) {
  if (Prefs::getInt("Sound", soundDefault) != 1) return;
  Ptr<GameObject> click = caller.scene().findObject("buttonclick");
  // A missing object and an object without an AudioSource both leave a null source, so one check
  // covers both.
  Ptr<AudioSource> source = click ? click->getComponent<AudioSource>() : nullptr;
  if (!source) {
    Debug::logWarning("mission: " + caller.displayName() +
                      ": no active object 'buttonclick' with an AudioSource in the scene; the click sound is skipped");
    return;
  }
  source->play();
}

// After the key come the default, the lowest and the highest accepted value: a stored 0 reads as
// 1, a stored 7 stays 7.
int storedUnlockedCount() { return Prefs::getIntIn("totalLevels", 1, 1, std::numeric_limits<int>::max()); }

// A stored 2 is outside 0 to 1 and reads as 0, so it does not count as on.
int storedMark(const std::string& key) { return Prefs::getIntIn(key, 0, 0, 1); }

void showLoadingOverlay(const Component& caller) {
  Ptr<GameObject> loading = caller.scene().findObject("Loading");
  if (!loading) {
    Debug::logWarning("mission: " + caller.displayName() +
                      ": no active object 'Loading' in the scene; the loading overlay is skipped");
    return;
  }
  // Image and child are tested separately, so an overlay that has just one of them still shows
  // that part.
  if (Ptr<Image> image = loading->getComponent<Image>())
    image->setEnabled(true);
  else
    Debug::logWarning("mission: " + caller.displayName() + ": 'Loading' has no Image; add one to show the overlay");
  if (loading->transform().childCount() > 0)
    loading->transform().getChild(0).gameObject().setActive(true);
  else
    Debug::logWarning("mission: " + caller.displayName() + ": 'Loading' has no child to activate");
}

void requestInterstitial(const Component& caller) {
  if (AdService::isReady()) {
    AdService::show();
    return;
  }
  // Reached only when the primary service is not ready, so one call asks for at most one advert.
  Ptr<AdsManager> secondary = caller.scene().findFirst<AdsManager>();
  if (!secondary) {
    Debug::logWarning("mission: " + caller.displayName() +
                      ": no AdsManager in the scene; the interstitial advert is skipped");
    return;
  }
  secondary->showInterstitial();
}

}  // namespace tri::mission
