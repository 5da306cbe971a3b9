/*
 * Opens the mission selection by clicking from the main menu through the shop, then checks lock
 * marks, mission buttons and the way back. What shows depends on stored values, so tests that loop
 * over cases wipe them with freshRun(), store their own and only then open the selection. Lock
 * marks are compared as indices from 0, while mission names and stored mission numbers count from
 * 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu/MenuFixture.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class LevelSelection : public MenuTest {
 public:
  // AlreadyRated keeps the rating dialog away; when it shows, the main menu's buttons are hidden
  // and PlayButton could not be clicked.
  void openSelection() {
    store("AlreadyRated", 1);
    arrive();
    click("Canvas/MainMenu/Buttons/PlayButton");
    click("Canvas/Shop/Box/SelectButton");
  }
  std::vector<int> locksShown() { return shownEntries(levels().locks); }
  bool unlockAllShown() { return active("Canvas/Levels/Box/UnlockAllButton"); }
};

TEST_F(LevelSelection, TheLockMarksFollowTheUnlockedCountUnlessAllAreUnlocked) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> stored;
    // Indices from `totalLevels` upward are locked: with 3 stored, missions 1 to 3 are open and
    // marks 3 to 9 show. A count of 11 passes the last mark, so none shows.
    std::vector<int> locked;
    bool unlockAll;
  };
  const std::vector<Case> cases = {
      {"fresh install", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
      {"three open", {{"totalLevels", 3}}, {3, 4, 5, 6, 7, 8, 9}, true},
      {"after mission 10 is won", {{"totalLevels", 11}}, {}, false},  // nothing left to unlock
      {"none open", {{"totalLevels", 0}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
      {"all unlocked", {{"totalLevels", 2}, {"UnlockAllLevels", 1}}, {}, false},
      // The scene's own state: mission 1 open, the rest locked, the button shown.
      {"unknown unlock value", {{"totalLevels", 5}, {"UnlockAllLevels", 2}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshRun();
    for (const auto& [key, value] : c.stored) store(key, value);
    openSelection();
    EXPECT_THAT(panelsShown(), ElementsAre(3));
    EXPECT_THAT(locksShown(), ElementsAreArray(c.locked));
    EXPECT_EQ(unlockAllShown(), c.unlockAll);
    EXPECT_EQ(log.errors(), 0) << log.dump();
  }
}

TEST_F(LevelSelection, ALockedMissionCannotBeClickedThroughItsLockMark) {
  openSelection();
  std::string error;
  // The click is refused because the lock mark lies on top of the button, so the button's handler
  // never runs and no mission is stored.
  EXPECT_FALSE(UI::clickPath(f.scene(), "Canvas/Levels/Box/Grid/Mission2/Button", &error));
  EXPECT_NE(error.find("covered by 'Canvas/Levels/Box/Grid/Mission2/Lock'"), std::string::npos) << error;
  EXPECT_FALSE(f.engine().prefs().hasKey("CurrentLevel"));

  click("Canvas/Levels/Box/UnlockAllButton");
  EXPECT_EQ(stored("UnlockAllLevels"), 1);
  EXPECT_THAT(locksShown(), ElementsAre());
  EXPECT_FALSE(unlockAllShown());
  click("Canvas/Levels/Box/Grid/Mission10/Button");
  EXPECT_EQ(stored("CurrentLevel"), 10);
}

// Before the player has ever set the sound the mission buttons are silent; the rest still happens.
TEST_F(LevelSelection, AMissionButtonStoresTheMissionLoadsTheGameplaySceneAndAsksForAnAdvert) {
  // -1 stands for storing nothing at all, which is a different state from a stored "off".
  for (int sound : {-1, 1}) {
    SCOPED_TRACE(sound < 0 ? "no sound stored" : "sound on");
    freshRun();
    if (sound > 0) store("Sound", sound);
    openSelection();
    // Taken after openSelection(), whose own clicks may sound too, so only the mission button is
    // measured.
    const int clicks = AudioLog::count("buttonclick");
    click("Canvas/Levels/Box/Grid/Mission1/Button");
    EXPECT_EQ(AudioLog::count("buttonclick"), clicks + (sound > 0 ? 1 : 0));
    EXPECT_TRUE(active("Canvas/Loading"));
    EXPECT_EQ(stored("CurrentLevel"), 1);
    EXPECT_TRUE(log.has("ads: secondary: showed interstitial")) << log.dump();
    // The click only brings up the loading panel; the scene changes in the next frame.
    f.step();
    EXPECT_EQ(f.scene().name(), "Gameplay");
  }
}

TEST_F(LevelSelection, BackSetsTheShopUpAtOnceAndSwapsThePanelsASecondLater) {
  openSelection();
  shop().RightButtonClicked();  // the shop is hidden; its set-up must put robot 1 back
  click("Canvas/Levels/BackButton");
  // Checked before any time passes: the shop is reset by the click itself, while the panels swap
  // between 0.9 and 1.05 seconds later.
  EXPECT_EQ(shop().displayedBus(), 1);
  EXPECT_TRUE(closing("Canvas/Levels/Box"));
  EXPECT_TRUE(log.has("ads: primary: showed 'video': Finished")) << log.dump();
  f.stepSeconds(0.9f);
  EXPECT_THAT(panelsShown(), ElementsAre(3));
  f.stepSeconds(0.15f);
  EXPECT_THAT(panelsShown(), ElementsAre(2));
}

}  // namespace
}  // namespace tri::test
