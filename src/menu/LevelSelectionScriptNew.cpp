#include "menu/LevelSelectionScriptNew.h"

#include <algorithm>

#include "menu/BusSelectionScriptN.h"
#include "menu/MenuCommon.h"
#include "mission/MissionCommon.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/AdsManager.h"
#include "platform/services/Prefs.h"

namespace tri {

namespace {
// Missions 1 to 10 have lock marks.
constexpr int kLockMarks = 10;
}  // namespace

void LevelSelectionScriptNew::describe(Describe<LevelSelectionScriptNew>& d) {
  d.field("MSMLB", &LevelSelectionScriptNew::MSMLB)
      .field("locks", &LevelSelectionScriptNew::locks)
      .field("loading", &LevelSelectionScriptNew::loading)
      .field("UnlockAllLevel", &LevelSelectionScriptNew::UnlockAllLevel)
      .validate(&LevelSelectionScriptNew::checkScene)
      .call("StratL", &LevelSelectionScriptNew::StratL)
      .call("LevelButtonClicked", &LevelSelectionScriptNew::LevelButtonClicked)
      .call("BackButtonClicked", &LevelSelectionScriptNew::BackButtonClicked)
      .call("unlockAllLevels", &LevelSelectionScriptNew::unlockAllLevels)
      .call("PlayClickSound", &LevelSelectionScriptNew::PlayClickSound)
      .call("close1", &LevelSelectionScriptNew::close1);
}

bool LevelSelectionScriptNew::checkScene(std::string& error) {
  return menu::checkList(MSMLB, menu::kPanelCount, "MSMLB", error) &&
         menu::checkList(locks, kLockMarks, "locks", error) && menu::checkSet(loading, "loading", error) &&
         menu::checkSet(UnlockAllLevel, "UnlockAllLevel", error) &&
         menu::checkCloseChild(MSMLB[menu::kLevelPanel], 3, "MSMLB", error);
}

// Marks from..to - 1, cut to the ten marks: after mission 10 is won the count is 11, and every
// mission then simply shows open.
void LevelSelectionScriptNew::showLocks(int from, int to, bool shown) {
  to = std::min(to, kLockMarks);
  for (int i = std::max(from, 0); i < to; ++i) menu::setShown(locks, i, shown, "locks");
}

void LevelSelectionScriptNew::StratL() {
  Time::setTimeScale(1);
  totalLevels = Prefs::getInt("totalLevels", 1);
  const int unlockedAll = Prefs::getInt("UnlockAllLevels", 0);
  if (unlockedAll == 0) {
    showLocks(0, kLockMarks, true);
    showLocks(0, totalLevels, false);
    // The button is for locked missions: once every mission is open there is nothing to unlock.
    UnlockAllLevel->setActive(totalLevels < kLockMarks);
  } else if (unlockedAll == 1) {
    UnlockAllLevel->setActive(false);
    showLocks(0, kLockMarks, false);
  }
}

void LevelSelectionScriptNew::unlockAllLevels() {
  Prefs::setInt("UnlockAllLevels", 1);
  UnlockAllLevel->setActive(false);
  showLocks(0, kLockMarks, false);
}

void LevelSelectionScriptNew::LevelButtonClicked(int level) {
  // Default 0: before the player has ever set the sound, the mission buttons stay silent.
  mission::playClickSound(*this, 0);
  loading->setActive(true);
  Prefs::setInt("CurrentLevel", level);
  SceneManager::loadScene("Gameplay");
  if (Ptr<AdsManager> secondary = scene().findFirst<AdsManager>())
    secondary->showInterstitial();
  else
    Debug::logWarning("menu: " + displayName() + ": no AdsManager in the scene; the interstitial advert is skipped");
}

void LevelSelectionScriptNew::BackButtonClicked() {
  PlayClickSound();
  menu::playClose(*MSMLB[menu::kLevelPanel], 3);
  invoke("close1", 1.0f);
  scene().findFirst<BusSelectionScriptN>()->StratB();
  mission::requestInterstitial(*this);
}

void LevelSelectionScriptNew::close1() {
  // Back in the shop alone: the mode banner that came with the selection would sit on the cash label.
  menu::hideAll(MSMLB);
  menu::setShown(MSMLB, menu::kShopPanel, true, "MSMLB");
}

void LevelSelectionScriptNew::PlayClickSound() { mission::playClickSound(*this, 1); }

}  // namespace tri
