/*
 * Runs the menu scene from arrival through its panels, settings, dialogs and links, and reads the
 * outcome from stored values, shown objects and the log. Arrival takes one of two paths: normally
 * it applies the settings and shows the main menu, but with the static NextClick flag set it goes
 * straight to the mission selection. Panels are compared as indices into MSMLB: 0 is the main
 * menu, 1 the settings, 2 the shop, 3 the mission selection and 6 the mode banner. Closing runs an
 * animation first, so tests wait just over a second before looking for the swapped panels.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu/MenuFixture.h"
#include "platform/present/Input.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;
using MainMenu = MenuTest;

TEST_F(MainMenu, AFreshInstallOpensTheMainMenuWithTheAdServiceReadyAndTimeRunning) {
  // Stands for a time scale left at zero by an earlier scene; arriving has to set time running
  // again.
  Time::setTimeScale(0);
  arrive();
  EXPECT_TRUE(AdService::isInitialized());
  EXPECT_FALSE(AdService::testMode());
  EXPECT_TRUE(log.has("ads: primary: initialised with game id '1000001', test mode off")) << log.dump();
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(log.has("NextOff"));
  EXPECT_THAT(panelsShown(), ElementsAre(0));
  EXPECT_TRUE(active("Canvas/MainMenu/Buttons"));
  EXPECT_FALSE(active("Canvas/RateUsDialog"));
  EXPECT_TRUE(active("Canvas/MainMenu/RemoveAds"));
  EXPECT_EQ(stored("SelectedMode"), 1);
  EXPECT_EQ(log.errors(), 0) << log.dump();
  EXPECT_EQ(log.warnings(), 0) << log.dump();
}

// Arrivals at the main menu count up the rate counter; every even count shows the dialog until the
// player agrees to rate.
TEST_F(MainMenu, TheRateDialogComesEverySecondArrivalUntilThePlayerAgreesToRate) {
  struct Arrival {
    bool dialog;
    int counterAfter;
  };
  // The number checked for evenness is the one before the count goes up. The first arrival finds
  // 1, shows nothing and stores 2; the second finds 2, shows the dialog and stores 3.
  for (const Arrival& a : {Arrival{false, 2}, Arrival{true, 3}, Arrival{false, 4}, Arrival{true, 5}}) {
    arrive();
    EXPECT_EQ(active("Canvas/RateUsDialog"), a.dialog) << "counter after " << a.counterAfter;
    EXPECT_EQ(active("Canvas/MainMenu/Buttons"), !a.dialog);
    EXPECT_EQ(stored("ShowRateDialog"), a.counterAfter);
  }
  click("Canvas/RateUsDialog/Box/LikeButton");
  EXPECT_EQ(stored("AlreadyRated"), 1);
  EXPECT_TRUE(active("Canvas/RateUsDialog")) << "the dialog stays open";
  EXPECT_TRUE(
      log.has("application: open URL 'https://store.example.com/apps/details?id=com.trimorph.game' "
              "(headless: not opened)"))
      << log.dump();
  // By the plain count one of these arrivals would find an even number; the stored agreement stops
  // both the dialog and the counting.
  for (int i = 0; i < 3; ++i) {
    arrive();
    EXPECT_FALSE(active("Canvas/RateUsDialog"));
    EXPECT_EQ(stored("ShowRateDialog"), 5) << "the counter stops once rated";
  }
}

TEST_F(MainMenu, StoredSettingsAreAppliedAtArrival) {
  // `stored` is written before arrival and the rest is what must show afterwards. The off marks
  // are the objects musicY and soundY, the on marks musicB and soundB.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> stored;
    int level;
    bool musicOn, musicOffMark, musicOnMark;
    bool soundOffMark, soundOnMark;
    int warnings;
  };
  // With nothing stored, music and sound are on and the quality is level 2. A stored 2 means off.
  // Values such as 0 or 7 switch neither mark on, and a quality outside the marks falls back to
  // level 2 with one warning.
  const std::vector<Case> cases = {
      {"nothing stored", {}, 2, true, false, true, false, true, 0},
      {"quality 4, music and sound off",
       {{"Quality", 4}, {"Music", 2}, {"Sound", 2}},
       4,
       false,
       true,
       false,
       true,
       false,
       0},
      {"switches holding 0 leave the scene's marks",
       {{"Music", 0}, {"Sound", 7}},
       2,
       false,
       false,
       false,
       false,
       false,
       0},
      {"quality past the marks", {{"Quality", 6}}, 2, true, false, true, false, true, 1},
      {"negative quality", {{"Quality", -1}}, 2, true, false, true, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshRun();
    for (const auto& [key, value] : c.stored) store(key, value);
    arrive();
    MainMenuScriptNew& m = mainMenu();
    EXPECT_EQ(GraphicsQuality::getQualityLevel(), c.level);
    EXPECT_THAT(shownEntries(m.blue), ElementsAre(c.level));
    // The yellow marks are the reverse of the blue ones: all show except the one at the current
    // level.
    std::vector<int> yellows = shownEntries(m.yellow);
    EXPECT_EQ(yellows.size(), m.yellow.size() - 1);
    EXPECT_EQ(std::count(yellows.begin(), yellows.end(), c.level), 0);
    EXPECT_EQ(music().enabled(), c.musicOn);
    EXPECT_EQ(m.musicY->activeSelf(), c.musicOffMark);
    EXPECT_EQ(m.musicB->activeSelf(), c.musicOnMark);
    EXPECT_EQ(m.soundY->activeSelf(), c.soundOffMark);
    EXPECT_EQ(m.soundB->activeSelf(), c.soundOnMark);
    EXPECT_EQ(log.warnings(), c.warnings) << log.dump();
    if (c.warnings) {
      EXPECT_EQ(log.countContaining("stored \"Quality\""), 1) << log.dump();
    }
    // A bad value is replaced only in effect, not in storage, so the stored number must still be
    // there afterwards.
    for (const auto& [key, value] : c.stored) EXPECT_EQ(stored(key), value) << key << " is left as stored";
  }
}

// The settings buttons store their choice and show it; a later run of the program applies it.
TEST_F(MainMenu, TheSettingsButtonsStoreTheirChoiceAndTheNextRunAppliesIt) {
  arrive();
  click("Canvas/MainMenu/Buttons/SettingsButton");
  EXPECT_THAT(panelsShown(), ElementsAre(0, 1));
  EXPECT_FALSE(active("Canvas/MainMenu/Buttons"));
  click("Canvas/Settings/Box/Quality/Quality5");
  EXPECT_EQ(stored("Quality"), 5);
  EXPECT_EQ(GraphicsQuality::getQualityLevel(), 5);
  EXPECT_THAT(shownEntries(mainMenu().blue), ElementsAre(5));
  // The off button shows its own mark and stores 2 but does not clear the mark of the on button.
  // Pressing On later does clear the off mark, as the end of this test checks.
  click("Canvas/Settings/Box/SoundOff");
  EXPECT_EQ(stored("Sound"), 2);
  EXPECT_TRUE(active("Canvas/Settings/Box/SoundOff/Off"));
  EXPECT_TRUE(active("Canvas/Settings/Box/SoundOn/On")) << "switching off leaves the on mark";
  click("Canvas/Settings/Box/MusicOff");
  EXPECT_EQ(stored("Music"), 2);
  EXPECT_FALSE(music().enabled());
  EXPECT_TRUE(active("Canvas/Settings/Box/MusicOff/Off"));
  EXPECT_TRUE(active("Canvas/Settings/Box/MusicOn/On")) << "switching off leaves the on mark";
  // Four presses but three sounds: the sound button still clicks as it switches the sound off, and
  // the music button after it is silent.
  EXPECT_EQ(AudioLog::count("buttonclick"), 3) << "settings, quality and sound click; sound is off for music";

  click("Canvas/Settings/Box/BackButton");
  EXPECT_EQ(AudioLog::count("buttonclick"), 3);
  EXPECT_TRUE(closing("Canvas/Settings/Box"));
  f.stepSeconds(0.9f);
  EXPECT_THAT(panelsShown(), ElementsAre(0, 1)) << "hidden only a second later";
  f.stepSeconds(0.15f);
  EXPECT_THAT(panelsShown(), ElementsAre(0));
  EXPECT_TRUE(active("Canvas/MainMenu/Buttons"));

  // Stored values survive the restart while the count of played sounds starts again from 0, which
  // the later counts rely on.
  f.restartEngine();
  arrive();
  EXPECT_EQ(GraphicsQuality::getQualityLevel(), 5);
  EXPECT_FALSE(music().enabled());
  EXPECT_TRUE(active("Canvas/Settings/Box/MusicOff/Off"));
  EXPECT_TRUE(active("Canvas/Settings/Box/SoundOff/Off"));
  ASSERT_TRUE(active("Canvas/RateUsDialog")) << "the second arrival asks for a rating";
  click("Canvas/RateUsDialog/Box/LaterButton");
  // The main menu's buttons stay hidden until the rating dialog has finished closing, so the
  // settings button cannot be clicked before this wait.
  f.stepSeconds(1.05f);
  click("Canvas/MainMenu/Buttons/SettingsButton");
  EXPECT_EQ(AudioLog::count("buttonclick"), 0) << "sound is off";
  click("Canvas/Settings/Box/SoundOn");
  click("Canvas/Settings/Box/MusicOn");
  EXPECT_TRUE(music().enabled());
  EXPECT_FALSE(active("Canvas/Settings/Box/MusicOff/Off"));
  EXPECT_FALSE(active("Canvas/Settings/Box/SoundOff/Off"));
  EXPECT_EQ(AudioLog::count("buttonclick"), 1) << "the sound button clicks before it turns the sound on";
}

TEST_F(MainMenu, AfterTheNextButtonTheMenuOpensAtTheMissionSelectionWithoutTouchingTheSettings) {
  store("totalLevels", 2);
  store("Quality", 4);
  // Sets by hand the flag that the next button of a won mission sets. Arrival must use it up, or
  // the following visit would skip the main menu as well.
  MainMenuScriptNew::NextClick = true;
  arrive();
  EXPECT_TRUE(log.has("Next"));
  EXPECT_FALSE(log.has("NextOff"));
  EXPECT_FALSE(MainMenuScriptNew::NextClick);
  EXPECT_THAT(panelsShown(), ElementsAre(3));
  // With two missions unlocked, mission 2 is open and mission 3 is the first one locked.
  EXPECT_FALSE(active("Canvas/Levels/Box/Grid/Mission2/Lock"));
  EXPECT_TRUE(active("Canvas/Levels/Box/Grid/Mission3/Lock"));
  EXPECT_EQ(log.countContaining("quality: level"), 0) << "the settings are not applied";
  EXPECT_FALSE(f.engine().prefs().hasKey("ShowRateDialog")) << "the rate counter does not move";
  EXPECT_EQ(stored("SelectedMode"), 1);
}

// The next button of a won mission sets the flag in the gameplay scene; the menu's set-up sees it in
// the menu scene's first frame, whether the menu object is the scene's first object or its last.
TEST_F(MainMenu, TheNextButtonsFlagReachesTheMenusSetUpInItsFirstFrameWhateverTheObjectOrder) {
  for (bool menuLast : {false, true}) {
    SCOPED_TRACE(menuLast ? "menu object last" : "menu object first");
    freshRun();
    nlohmann::json scene = menuJson();
    if (menuLast) {
      auto& objects = scene["objects"];
      // Copies the first object to the end and then removes the original, which moves the menu
      // object from first to last and keeps the others in order.
      objects.push_back(objects[0]);
      objects.erase(objects.begin());
    }
    f.writeScene("MBL", scene.dump());
    loadGameplay();
    gameplay().GameCompleteforAdsCalling();
    // The dialog with the next button comes up about three seconds after the win, so the click has
    // to wait for it.
    f.stepSeconds(3.05f);
    click("Canvas/GameCompleteDialog/NextButton");
    // This frame only switches scenes. The menu's set-up runs in the one after, so the flag is
    // still set here and cleared after the second step.
    f.step();
    ASSERT_EQ(f.scene().name(), "MBL");
    EXPECT_TRUE(MainMenuScriptNew::NextClick) << "not yet seen: the menu has not run a frame";
    f.step();
    EXPECT_FALSE(MainMenuScriptNew::NextClick);
    EXPECT_EQ(log.count("Next"), 1);
    EXPECT_THAT(panelsShown(), ElementsAre(3));
    EXPECT_FALSE(active("Canvas/Levels/Box/Grid/Mission2/Lock")) << "the won mission unlocked the next";
    EXPECT_EQ(log.errors(), 0) << log.dump();
  }
}

TEST_F(MainMenu, TheModeChoiceStoresTheModeAndOpensTheMissionSelectionASecondLater) {
  arrive();
  click("Canvas/MainMenu/Buttons/PlayButton");
  EXPECT_THAT(panelsShown(), ElementsAre(2));
  click("Canvas/Shop/Box/Modes/Mode2");
  EXPECT_EQ(stored("SelectedMode"), 2);
  // The mode is stored at the click, but the shop stays up while its closing animation plays.
  EXPECT_TRUE(closing("Canvas/Shop/Box"));
  f.stepSeconds(1.05f);
  EXPECT_THAT(panelsShown(), ElementsAre(3, 6));
}

// The mode buttons sit under the robot on display: an owned one is played, as with SELECT; for a
// locked one the stored robot is played and the shop's set-up puts it back on display. The mission
// selection comes up with the lock marks of the missions open today.
TEST_F(MainMenu, TheModeChoicePlaysTheRobotOnDisplayWhenOwnedAndShowsTodaysLocks) {
  store("Bus2Status", 1);
  store("totalLevels", 5);
  arrive();
  click("Canvas/MainMenu/Buttons/PlayButton");
  click("Canvas/Shop/Box/RightButton");
  click("Canvas/Shop/Box/RightButton");  // robot 3, locked
  click("Canvas/Shop/Box/Modes/Mode1");
  // Robot 3 is not owned, so choosing a mode must not store it as the robot to play.
  EXPECT_FALSE(f.engine().prefs().hasKey("SelectedBus"));
  BusSelectionScriptN& s = *f.scene().findFirst<BusSelectionScriptN>();
  EXPECT_EQ(s.displayedBus(), 1) << "the robot that will play is the one on display";
  EXPECT_THAT(shownEntries(s.Bus), ElementsAre(0));
  f.stepSeconds(1.05f);
  EXPECT_THAT(panelsShown(), ElementsAre(3, 6));
  // Five missions are unlocked, so mission 5 is open and mission 6 carries the first lock.
  EXPECT_FALSE(active("Canvas/Levels/Box/Grid/Mission5/Lock"));
  EXPECT_TRUE(active("Canvas/Levels/Box/Grid/Mission6/Lock"));

  click("Canvas/Levels/BackButton");
  f.stepSeconds(1.05f);
  EXPECT_THAT(panelsShown(), ElementsAre(2)) << "the shop alone: no mode banner over its cash label";
  // One press is enough to reach robot 2 because the display was put back to robot 1 earlier.
  click("Canvas/Shop/Box/RightButton");  // robot 2, owned
  click("Canvas/Shop/Box/Modes/Mode2");
  EXPECT_EQ(stored("SelectedBus"), 2);
  EXPECT_EQ(stored("SelectedMode"), 2);
  EXPECT_TRUE(log.has("CurrentBus2"));
  EXPECT_EQ(s.displayedBus(), 2);
}

// However the player gets back to the main menu, the main menu alone takes the clicks.
TEST_F(MainMenu, TheBackKeyAndNoFromTheMissionSelectionLeaveTheMainMenuAlone) {
  store("AlreadyRated", 1);
  arrive();
  click("Canvas/MainMenu/Buttons/PlayButton");
  click("Canvas/Shop/Box/SelectButton");
  ASSERT_THAT(panelsShown(), ElementsAre(3));
  // The key is only queued here; the menu reacts to it during the next step.
  Input::queueBackKey();
  f.step();
  click("Canvas/ExitDialog/Box/NoButton");
  f.stepSeconds(1.05f);
  EXPECT_THAT(panelsShown(), ElementsAre(0));
  EXPECT_TRUE(active("Canvas/MainMenu/Buttons"));
  click("Canvas/MainMenu/Buttons/PlayButton");  // reachable: nothing covers it
  EXPECT_THAT(panelsShown(), ElementsAre(2));
}

// Every settings press applies the stored settings again; a bad stored level is reported once a run.
TEST_F(MainMenu, ABadStoredQualityWarnsOnceARunHoweverOftenTheSettingsAreApplied) {
  store("Quality", 9);
  arrive();
  click("Canvas/MainMenu/Buttons/SettingsButton");
  // Arrival and six more presses each meet the bad value, yet the log may hold a single warning
  // about it.
  for (int i = 0; i < 3; ++i) {
    click("Canvas/Settings/Box/SoundOff");
    click("Canvas/Settings/Box/MusicOn");
  }
  EXPECT_EQ(log.countContaining("stored \"Quality\" 9"), 1) << log.dump();
  EXPECT_EQ(log.warnings(), 1) << log.dump();
  EXPECT_EQ(GraphicsQuality::getQualityLevel(), 2);
}

TEST_F(MainMenu, TheBackKeyOpensTheExitDialogOnEveryPanelAndNoClosesBothDialogs) {
  arrive();
  click("Canvas/MainMenu/Buttons/PlayButton");
  // Getting this far may have shown adverts already, so the checks compare with this count instead
  // of with zero.
  const int shown = log.countContaining("ads: primary: showed");
  Input::queueBackKey();
  f.step();
  EXPECT_TRUE(active("Canvas/ExitDialog"));
  EXPECT_EQ(log.countContaining("ads: primary: showed"), shown + 1);
  Input::queueBackKey();
  f.step();
  EXPECT_TRUE(active("Canvas/ExitDialog")) << "stays open";
  EXPECT_EQ(log.countContaining("ads: primary: showed"), shown + 2) << "and asks for another advert";

  click("Canvas/ExitDialog/Box/NoButton");
  EXPECT_TRUE(closing("Canvas/ExitDialog/Box"));
  // The rating dialog was never opened in this test; NO sends the close to it all the same, and it
  // must still end up hidden.
  EXPECT_TRUE(closing("Canvas/RateUsDialog/Box")) << "both dialogs get the close";
  f.stepSeconds(1.05f);
  EXPECT_FALSE(active("Canvas/ExitDialog"));
  EXPECT_FALSE(active("Canvas/RateUsDialog"));
  // NO was pressed over the shop, but it leads back to the main menu, not to the panel that was
  // open before.
  EXPECT_THAT(panelsShown(), ElementsAre(0));
  EXPECT_TRUE(active("Canvas/MainMenu/Buttons"));

  click("Canvas/MainMenu/Buttons/QuitButton");
  // The earlier NO left the Close flag set on this animator. If it survived being hidden, the
  // dialog would start closing as soon as it was shown again.
  EXPECT_TRUE(object("Canvas/ExitDialog/Box").getComponent<Animator>()->isInState("Open"))
      << "shown again, the dialog opens in its open state";
  EXPECT_FALSE(closing("Canvas/ExitDialog/Box"));
  click("Canvas/ExitDialog/Box/YesButton");
  EXPECT_TRUE(f.engine().quitRequested());
}

TEST_F(MainMenu, WithNoPrimaryAdvertReadyTheExitDialogAsksTheSecondaryService) {
  f.engine();  // overrides are the running engine's
  // Set before arrival, so the primary service already counts as not ready when the back key asks
  // for an advert.
  AdSettings::override("ads.primary.defaultReady", "false");
  arrive();
  Input::queueBackKey();
  f.step();
  EXPECT_TRUE(log.has("ads: secondary: showed interstitial")) << log.dump();
}

TEST_F(MainMenu, TheOutsideLinksOpenTheAddressesOfTheSettings) {
  arrive();
  click("Canvas/MainMenu/Buttons/MoreAppsButton");
  click("Canvas/MainMenu/Buttons/PrivacyButton");
  EXPECT_TRUE(log.has("application: open URL 'https://store.example.com/developers/trimorph' (headless: not opened)"))
      << log.dump();
  EXPECT_TRUE(log.has("application: open URL 'https://trimorph.example.com/privacy' (headless: not opened)"));
  EXPECT_EQ(AudioLog::count("buttonclick"), 2);
}

TEST_F(MainMenu, TheRemoveAdsSwitchHidesOnlyItsButton) {
  store("RemoveAllAds", 1);
  arrive();
  EXPECT_FALSE(active("Canvas/MainMenu/RemoveAds"));
  // Wipes the stored switch, so the second half starts with the button visible and tests the press
  // itself; the first half tested only a value stored beforehand.
  freshRun();
  arrive();
  click("Canvas/MainMenu/RemoveAds");
  EXPECT_EQ(stored("RemoveAllAds"), 1);
  EXPECT_FALSE(active("Canvas/MainMenu/RemoveAds"));
  Input::queueBackKey();
  f.step();
  EXPECT_EQ(log.countContaining("ads: primary: showed"), 1) << "adverts are still requested";
}

TEST_F(MainMenu, AMenuSceneWithoutEnoughPanelsOrMarksIsRefusedNamingTheField) {
  // `keep` is how many entries survive, one fewer than needed. The limits match the indices in
  // use: panel 6 calls for 7 entries, and the fallback quality level 2 calls for 3 marks.
  struct Case {
    const char* field;
    int keep;
    const char* message;
  };
  for (const Case& c : {Case{"MSMLB", 6, "field 'MSMLB': needs at least 7 entries, has 6"},
                        Case{"blue", 2, "field 'blue': needs at least 3 entries, has 2"}}) {
    SCOPED_TRACE(c.field);
    nlohmann::json scene = menuJson();
    auto& list = component(scene, kMenu, "MainMenuScriptNew")[c.field];
    // Cuts the list from the end, so the entries that stay are valid and the length is the one
    // thing wrong with it.
    list.erase(list.begin() + c.keep, list.end());
    f.writeScene("MBL", scene.dump());
    std::string error = f.loadError("MBL");
    EXPECT_NE(error.find("Menu"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tri::test
