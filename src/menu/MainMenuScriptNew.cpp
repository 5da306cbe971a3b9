#include "menu/MainMenuScriptNew.h"

#include <string>

#include "menu/BusSelectionScriptN.h"
#include "menu/LevelSelectionScriptNew.h"
#include "menu/MenuCommon.h"
#include "mission/MissionCommon.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Input.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "platform/services/Prefs.h"

namespace tri {

namespace {
// The level a fresh install plays at, and the one a stored level this build cannot show falls back to.
constexpr int kDefaultQuality = 2;
}  // namespace

void MainMenuScriptNew::describe(Describe<MainMenuScriptNew>& d) {
  d.field("removeAd", &MainMenuScriptNew::removeAd)
      .field("MainMenuButtons", &MainMenuScriptNew::MainMenuButtons)
      .field("RateUsDialog", &MainMenuScriptNew::RateUsDialog)
      .field("ExitDialog", &MainMenuScriptNew::ExitDialog)
      .field("MSMLB", &MainMenuScriptNew::MSMLB)
      .field("yellow", &MainMenuScriptNew::yellow)
      .field("blue", &MainMenuScriptNew::blue)
      .field("soundY", &MainMenuScriptNew::soundY)
      .field("musicY", &MainMenuScriptNew::musicY)
      .field("soundB", &MainMenuScriptNew::soundB)
      .field("musicB", &MainMenuScriptNew::musicB)
      .validate(&MainMenuScriptNew::checkScene)
      .call("PlayButtonClicked", &MainMenuScriptNew::PlayButtonClicked)
      .call("SettingButtonClicked", &MainMenuScriptNew::SettingButtonClicked)
      .call("ModeSettingBack", &MainMenuScriptNew::ModeSettingBack)
      .call("ModeSelectinClicked", &MainMenuScriptNew::ModeSelectinClicked)
      .call("Quality", &MainMenuScriptNew::Quality)
      .call("Sound", &MainMenuScriptNew::Sound)
      .call("Music", &MainMenuScriptNew::Music)
      .call("ShowRateDialog", &MainMenuScriptNew::ShowRateDialog)
      .call("closeRateDialog", &MainMenuScriptNew::closeRateDialog)
      .call("LikeButtonClicked", &MainMenuScriptNew::LikeButtonClicked)
      .call("LaterButtonClicked", &MainMenuScriptNew::LaterButtonClicked)
      .call("ShowExitDialog", &MainMenuScriptNew::ShowExitDialog)
      .call("QuitButtonClicked", &MainMenuScriptNew::QuitButtonClicked)
      .call("YesButtonClicked", &MainMenuScriptNew::YesButtonClicked)
      .call("NoButtonClicked", &MainMenuScriptNew::NoButtonClicked)
      .call("MoreAppsButtonClicked", &MainMenuScriptNew::MoreAppsButtonClicked)
      .call("PrivacyClick", &MainMenuScriptNew::PrivacyClick)
      .call("QualitySetting", &MainMenuScriptNew::QualitySetting)
      .call("RemoveAllAds", &MainMenuScriptNew::RemoveAllAds)
      .call("PlayClickSound", &MainMenuScriptNew::PlayClickSound)
      .call("CloseDia", &MainMenuScriptNew::CloseDia)
      .call("ModeOff", &MainMenuScriptNew::ModeOff);
}

// Every step below reaches these objects by fixed numbers; a scene that lacks one is refused at
// load rather than stopping a menu step half-way.
bool MainMenuScriptNew::checkScene(std::string& error) {
  if (!menu::checkSet(removeAd, "removeAd", error) || !menu::checkSet(MainMenuButtons, "MainMenuButtons", error) ||
      !menu::checkCloseChild(RateUsDialog, 0, "RateUsDialog", error) ||
      !menu::checkCloseChild(ExitDialog, 0, "ExitDialog", error) ||
      !menu::checkList(MSMLB, menu::kPanelCount, "MSMLB", error) ||
      !menu::checkList(yellow, kDefaultQuality + 1, "yellow", error) ||
      !menu::checkList(blue, kDefaultQuality + 1, "blue", error) || !menu::checkSet(soundY, "soundY", error) ||
      !menu::checkSet(musicY, "musicY", error) || !menu::checkSet(soundB, "soundB", error) ||
      !menu::checkSet(musicB, "musicB", error))
    return false;
  if (!getComponent<BusSelectionScriptN>() || !getComponent<LevelSelectionScriptNew>()) {
    error = "the main menu's object needs a BusSelectionScriptN and a LevelSelectionScriptNew beside it";
    return false;
  }
  if (!menu::checkCloseChild(MSMLB[menu::kSettingsPanel], 0, "MSMLB", error) ||
      !menu::checkCloseChild(MSMLB[menu::kShopPanel], 1, "MSMLB", error))
    return false;
  if (yellow.size() != blue.size()) {
    error = "fields 'yellow' and 'blue' need one mark each per quality level; they hold " +
            std::to_string(yellow.size()) + " and " + std::to_string(blue.size());
    return false;
  }
  return true;
}

void MainMenuScriptNew::Start() {
  AdService::initialize(menu::buildSetting("build.adGameId"), false);
  Time::setTimeScale(1);
  Prefs::setInt("SelectedMode", 1);
  if (NextClick) {
    Debug::log("Next");
    menu::hideAll(MSMLB);
    menu::setShown(MSMLB, menu::kLevelPanel, true, "MSMLB");
    NextClick = false;
    getComponent<LevelSelectionScriptNew>()->StratL();
    return;
  }
  Debug::log("NextOff");
  QualitySetting();
  menu::hideAll(MSMLB);
  menu::setShown(MSMLB, menu::kMainPanel, true, "MSMLB");
  RateUsDialog->setActive(false);
  MainMenuButtons->setActive(true);
  rateDialogRule();
  removeAdsRule();
}

void MainMenuScriptNew::Update() {
  if (Input::backKeyDown()) ShowExitDialog();
}

void MainMenuScriptNew::rateDialogRule() {
  int counter = Prefs::getInt("ShowRateDialog", 1);
  if (Prefs::getInt("AlreadyRated", 0) != 0) return;
  if (counter % 2 == 0) ShowRateDialog();
  Prefs::setInt("ShowRateDialog", mission::saturate(static_cast<std::int64_t>(counter) + 1));
}

void MainMenuScriptNew::removeAdsRule() {
  int removed = Prefs::getInt("RemoveAllAds", 0);
  if (removed == 0)
    removeAd->setActive(true);
  else if (removed == 1)
    removeAd->setActive(false);
}

void MainMenuScriptNew::RemoveAllAds() {
  Prefs::setInt("RemoveAllAds", 1);
  removeAd->setActive(false);
}

void MainMenuScriptNew::QualitySetting() {
  int level = Prefs::getInt("Quality", kDefaultQuality);
  const int levels = static_cast<int>(GraphicsQuality::names().size());
  const int marks = static_cast<int>(yellow.size() < blue.size() ? yellow.size() : blue.size());
  if (level < 0 || level >= levels || level >= marks) {
    // An older build or a hand-edited store may hold a level this build has no marks or settings
    // for; show the default and keep the stored value for a build that knows it.
    // Every settings press applies the settings again: the news is given once a run.
    menu::warnOncePerRun("Quality " + std::to_string(level),
                         "menu: " + displayName() + ": stored \"Quality\" " + std::to_string(level) +
                             " is no quality level here (0 to " +
                             std::to_string((levels < marks ? levels : marks) - 1) + "); applying level " +
                             std::to_string(kDefaultQuality));
    level = kDefaultQuality;
  }
  GraphicsQuality::setQualityLevel(level);
  for (const auto& mark : blue) mark->setActive(false);
  for (const auto& mark : yellow) mark->setActive(true);
  menu::setShown(blue, level, true, "blue");
  menu::setShown(yellow, level, false, "yellow");

  int music = Prefs::getInt("Music", 1);
  if (music == 1) {
    musicB->setActive(true);
    musicY->setActive(false);
    setMusicSource(true);
  } else if (music == 2) {
    setMusicSource(false);
    musicY->setActive(true);
  }

  int sound = Prefs::getInt("Sound", 1);
  if (sound == 1) {
    soundB->setActive(true);
    soundY->setActive(false);
  } else if (sound == 2) {
    soundY->setActive(true);
  }
}

void MainMenuScriptNew::setMusicSource(bool on) {
  if (AudioSource* source = menu::namedAudio(*this, "MUSIC")) source->setEnabled(on);
}

void MainMenuScriptNew::PlayClickSound() { mission::playClickSound(*this, 1); }

void MainMenuScriptNew::Quality(int Value) {
  PlayClickSound();
  Prefs::setInt("Quality", Value);
  QualitySetting();
}

void MainMenuScriptNew::Sound(bool value) {
  PlayClickSound();
  Prefs::setInt("Sound", value ? 1 : 2);
  QualitySetting();
}

void MainMenuScriptNew::Music(bool value) {
  PlayClickSound();
  Prefs::setInt("Music", value ? 1 : 2);
  setMusicSource(value);
  QualitySetting();
}

void MainMenuScriptNew::PlayButtonClicked() {
  PlayClickSound();
  menu::hideAll(MSMLB);
  menu::setShown(MSMLB, menu::kShopPanel, true, "MSMLB");
  getComponent<BusSelectionScriptN>()->StratB();
}

void MainMenuScriptNew::SettingButtonClicked() {
  PlayClickSound();
  MainMenuButtons->setActive(false);
  menu::setShown(MSMLB, menu::kSettingsPanel, true, "MSMLB");
}

void MainMenuScriptNew::ModeSettingBack() {
  PlayClickSound();
  menu::playClose(*MSMLB[menu::kSettingsPanel], 0);
  invoke("CloseDia", 1.0f);
}

void MainMenuScriptNew::ModeSelectinClicked(int modeNo) {
  PlayClickSound();
  menu::playClose(*MSMLB[menu::kShopPanel], 1);
  invoke("ModeOff", 1.0f);
  Prefs::setInt("SelectedMode", modeNo);
  BusSelectionScriptN& shop = *scene().findFirst<BusSelectionScriptN>();
  // The mode buttons sit in the shop under the robot on display: an owned one is the robot the
  // player means to play, as with the select button. A locked one is not sold here; the stored robot
  // plays, and the shop's set-up below puts it on display.
  const int shown = shop.displayedBus();
  if (BusSelectionScriptN::owned(shown)) {
    Prefs::setInt("SelectedBus", shown);
    Debug::log("CurrentBus" + std::to_string(shown));
  }
  shop.StratB();
  // The mission selection comes up a second later; its lock marks must be today's, not those of the
  // last visit (missions won since then would still show locked).
  getComponent<LevelSelectionScriptNew>()->StratL();
}

void MainMenuScriptNew::ModeOff() {
  // The shop's buttons take taps during its close; a buy dialog opened then goes with the shop.
  getComponent<BusSelectionScriptN>()->CloseDialogs();
  menu::hideAll(MSMLB);
  menu::setShown(MSMLB, menu::kModePanel, true, "MSMLB");
  menu::setShown(MSMLB, menu::kLevelPanel, true, "MSMLB");
}

void MainMenuScriptNew::CloseDia() {
  RateUsDialog->setActive(false);
  ExitDialog->setActive(false);
  // The exit dialog may have been opened (back key) over any panel, the mission selection or the
  // shop with a buy dialog up among them: its NO leads to the main menu alone, so that only its
  // buttons take clicks, and the shop's dialogs go with the shop.
  getComponent<BusSelectionScriptN>()->CloseDialogs();
  menu::hideAll(MSMLB);
  menu::setShown(MSMLB, menu::kMainPanel, true, "MSMLB");
  MainMenuButtons->setActive(true);
}

void MainMenuScriptNew::ShowRateDialog() {
  RateUsDialog->setActive(true);
  MainMenuButtons->setActive(false);
}

void MainMenuScriptNew::LikeButtonClicked() {
  PlayClickSound();
  Prefs::setInt("AlreadyRated", 1);
  Application::openURL(menu::buildSetting("build.storePage") + Application::identifier());
}

void MainMenuScriptNew::LaterButtonClicked() {
  PlayClickSound();
  closeRateDialog();
}

void MainMenuScriptNew::closeRateDialog() {
  menu::playClose(*RateUsDialog, 0);
  menu::playClose(*ExitDialog, 0);
  invoke("CloseDia", 1.0f);
}

void MainMenuScriptNew::ShowExitDialog() {
  ExitDialog->setActive(true);
  MainMenuButtons->setActive(false);
  mission::requestInterstitial(*this);
}

void MainMenuScriptNew::QuitButtonClicked() {
  PlayClickSound();
  ShowExitDialog();
}

void MainMenuScriptNew::YesButtonClicked() {
  PlayClickSound();
  Application::quit();
}

void MainMenuScriptNew::NoButtonClicked() {
  PlayClickSound();
  closeRateDialog();
}

void MainMenuScriptNew::MoreAppsButtonClicked() {
  PlayClickSound();
  Application::openURL(menu::buildSetting("build.developerPage"));
}

void MainMenuScriptNew::PrivacyClick() {
  PlayClickSound();
  Application::openURL(menu::buildSetting("build.privacyPolicy"));
}

}  // namespace tri
