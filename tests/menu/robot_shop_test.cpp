/*
 * Plays the robot shop through the main menu's own buttons and compares what the scene shows, what
 * the store holds and what the log and sound counts say. A test writes its stored values first,
 * then opens the shop, which sets itself up from them, and from there clicks and steps frames.
 * Robots are numbered from 1 in the store keys and by the shop, but from 0 in the lists of shown
 * entries. Dialogs and the shop close over about a second, so 1.05 seconds are stepped before the
 * state after a close is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu/MenuFixture.h"
#include "platform/present/Input.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;

class RobotShop : public MenuTest {
 public:
  // The main menu, then the play button: the shop set up.
  void openShop() {
    store("AlreadyRated", 1);  // no rate dialog in the way
    arrive();
    click("Canvas/MainMenu/Buttons/PlayButton");
  }
  // Compared exactly, leading space included: the amount written at setup has one (" 1000"), while
  // the amount rewritten after a purchase or a reward has none ("0", "600").
  std::string cash() { return text("Canvas/Shop/Box/Cash/Amount"); }
  std::string price() { return text("Canvas/Shop/Box/Price"); }
  bool lockedShown() { return active("Canvas/Shop/Box/Locked"); }
  bool buyShown() { return active("Canvas/Shop/Box/BuyButton"); }
  bool unlockAllShown() { return active("Canvas/Shop/Box/UnlockAllButton"); }
  // Reads each button's own switch, not whether its parents are active, so it answers for the
  // buttons alone.
  bool shopButtonsShown() {
    for (const auto& b : shop().bSButtons)
      if (!b->activeSelf()) return false;
    return true;
  }
  // Gives zero-based entries: robot 1 on show reads as 0.
  std::vector<int> robotsShown() { return shownEntries(shop().Bus); }
  std::vector<int> infoShown() { return shownEntries(shop().BussInfo); }
};

TEST_F(RobotShop, AFreshInstallShowsRobotOneOwnedAndNoCash) {
  openShop();
  // Panel 0 is the main menu, 2 the shop and 3 the mission selection.
  EXPECT_THAT(panelsShown(), ElementsAre(2));
  EXPECT_THAT(robotsShown(), ElementsAre(0));
  EXPECT_THAT(infoShown(), ElementsAre(0));
  EXPECT_FALSE(lockedShown());
  EXPECT_FALSE(buyShown());
  EXPECT_FALSE(unlockAllShown());
  EXPECT_EQ(price(), "");
  EXPECT_EQ(cash(), " 0");
}

TEST_F(RobotShop, BrowsingWrapsRoundTheThreeRobotsAndShowsEachOnesStatus) {
  // With robots 1 and 3 owned, robot 2 is the one locked stop on the way round.
  store("Bus3Status", 1);
  openShop();
  struct Step {
    const char* button;
    int robot;
    bool locked;
    const char* price;
  };
  // The steps cross both ends: left goes 1 to 3, 2, 1 and right goes 1 to 2, 3, 1. An owned robot
  // has an empty price, so the stop at robot 2 also proves that the price is cleared again
  // afterwards.
  for (const Step& s :
       {Step{"LeftButton", 3, false, ""}, Step{"LeftButton", 2, true, "1000"}, Step{"LeftButton", 1, false, ""},
        Step{"RightButton", 2, true, "1000"}, Step{"RightButton", 3, false, ""}, Step{"RightButton", 1, false, ""}}) {
    SCOPED_TRACE(std::string(s.button) + " to robot " + std::to_string(s.robot));
    click(std::string("Canvas/Shop/Box/") + s.button);
    EXPECT_EQ(shop().displayedBus(), s.robot);
    EXPECT_THAT(robotsShown(), ElementsAre(s.robot - 1));
    EXPECT_THAT(infoShown(), ElementsAre(s.robot - 1));
    EXPECT_EQ(lockedShown(), s.locked);
    EXPECT_EQ(buyShown(), s.locked);
    EXPECT_EQ(unlockAllShown(), s.locked);
    EXPECT_EQ(price(), s.price);
  }
  EXPECT_FALSE(f.engine().prefs().hasKey("SelectedBus")) << "browsing selects nothing";
}

// Cash equal to the price is enough; one short opens the other dialog. Either dialog closes with
// its animation and a second later gives the shop buttons back.
TEST_F(RobotShop, BuyingNeedsCashAtLeastThePriceAndAnswersThroughItsDialogs) {
  struct Case {
    int cash;
    const char* answer;  // the button of the dialog that opens
    bool owned;
    const char* cashLabel;
  };
  // Robot 2 costs 1000. Paying with exactly 1000 leaves 0 and a rewritten label; refusing, or
  // being one short at 999, leaves both the cash and the label from setup alone.
  for (const Case& c :
       {Case{1000, "BuyDialog/Box/YesButton", true, "0"}, Case{1000, "BuyDialog/Box/NoButton", false, " 1000"},
        Case{999, "NotEnoughCashDialog/Box/OkButton", false, " 999"}}) {
    SCOPED_TRACE(std::to_string(c.cash) + " " + c.answer);
    // The first case buys robot 2; with that still stored, the next case would find nothing to
    // buy.
    freshRun();
    store("UserCash", c.cash);
    openShop();
    click("Canvas/Shop/Box/RightButton");
    click("Canvas/Shop/Box/BuyButton");
    // Cuts at the first slash: "BuyDialog/Box/YesButton" gives "BuyDialog", the object switched on
    // and off, while its Box child carries the close animation.
    const std::string dialog = std::string(c.answer).substr(0, std::string(c.answer).find('/'));
    EXPECT_TRUE(active("Canvas/Shop/" + dialog));
    // The lock mark and buy button are hidden while the dialog waits, and return on the answer
    // only if the robot is still not owned.
    EXPECT_FALSE(lockedShown());
    EXPECT_FALSE(buyShown());
    EXPECT_FALSE(active("Canvas/Shop/Box/LeftButton")) << "the shop buttons wait for the answer";
    click(std::string("Canvas/Shop/") + c.answer);
    EXPECT_TRUE(closing("Canvas/Shop/" + dialog + "/Box"));
    // The key may not exist before a purchase, so the fallback 0 stands for not owned.
    EXPECT_EQ(stored("Bus2Status", 0), c.owned ? 1 : 0);
    EXPECT_EQ(stored("UserCash"), c.owned ? 0 : c.cash);
    EXPECT_EQ(cash(), c.cashLabel);
    EXPECT_EQ(lockedShown(), !c.owned);
    EXPECT_EQ(buyShown(), !c.owned);
    if (c.owned) {
      EXPECT_EQ(price(), "");
    }
    f.stepSeconds(1.05f);
    EXPECT_FALSE(active("Canvas/Shop/BuyDialog"));
    EXPECT_FALSE(active("Canvas/Shop/NotEnoughCashDialog"));
    EXPECT_TRUE(shopButtonsShown());
  }
}

// The first answer counts: a double tap one frame apart, a tap during the close animation or a tap on
// the other button charges nothing more and puts no lock mark back over a robot just bought.
TEST_F(RobotShop, ABuyDialogAnswersOnceWhateverIsTappedDuringItsClose) {
  struct Case {
    int cash;
    std::vector<const char*> taps;  // one frame apart, then more during the close
    bool owned;
  };
  // The second case can afford three purchases, so a repeated charge would show: one leaves 2000,
  // two would leave 1000. With 1000 a second charge could be refused for lack of cash and go
  // unnoticed. The third case checks that a NO cannot be turned into a purchase.
  for (const Case& c : {Case{1000, {"YesButton", "YesButton", "NoButton"}, true},
                        Case{3000, {"YesButton", "YesButton", "YesButton"}, true},
                        Case{1000, {"NoButton", "YesButton", "YesButton"}, false}}) {
    SCOPED_TRACE(std::to_string(c.cash) + " " + c.taps[0]);
    freshRun();
    store("UserCash", c.cash);
    openShop();
    click("Canvas/Shop/Box/RightButton");
    click("Canvas/Shop/Box/BuyButton");
    // Taken after the clicks that led here, so that the count below rises by the answer alone.
    const int clicks = AudioLog::count("buttonclick");
    click(std::string("Canvas/Shop/BuyDialog/Box/") + c.taps[0]);
    f.step();
    click(std::string("Canvas/Shop/BuyDialog/Box/") + c.taps[1]);
    // Half a second lands inside the close; the 0.55 seconds further down carry it past its end.
    f.stepSeconds(0.5f);
    ASSERT_TRUE(active("Canvas/Shop/BuyDialog")) << "still closing";
    click(std::string("Canvas/Shop/BuyDialog/Box/") + c.taps[2]);
    EXPECT_EQ(AudioLog::count("buttonclick"), clicks + 1) << "only the answer clicks";
    EXPECT_EQ(stored("UserCash"), c.owned ? c.cash - 1000 : c.cash);
    EXPECT_EQ(stored("Bus2Status", 0), c.owned ? 1 : 0);
    EXPECT_EQ(lockedShown(), !c.owned);
    EXPECT_EQ(buyShown(), !c.owned);
    f.stepSeconds(0.55f);
    EXPECT_FALSE(active("Canvas/Shop/BuyDialog"));
    EXPECT_TRUE(shopButtonsShown());
    // Checked again once the close has ended, in case its end charges anything.
    EXPECT_EQ(stored("UserCash"), c.owned ? c.cash - 1000 : c.cash);
    EXPECT_EQ(log.errors(), 0) << log.dump();
  }
}

// The back key opens the exit dialog over an open buy dialog; NO leads to the main menu, and the buy
// dialog goes with the shop: PLAY opens the shop at the stored robot with no dialog, and no answer
// of the old dialog can reach that robot (robot 1 has no price and no status key to write).
TEST_F(RobotShop, LeavingTheShopThroughTheExitDialogClosesItsBuyDialog) {
  // Robot 2 is owned but has a price of 1000, so a stray answer reaching it could be seen in the
  // cash.
  for (int storedRobot : {1, 2}) {
    SCOPED_TRACE(storedRobot);
    freshRun();
    store("UserCash", 5000);
    store("Bus2Status", 1);
    store("SelectedBus", storedRobot);
    // The shop opens at the stored robot, so reaching robot 3, the one not owned, takes two clicks
    // from robot 1 and one from robot 2.
    openShop();
    while (shop().displayedBus() != 3) click("Canvas/Shop/Box/RightButton");
    click("Canvas/Shop/Box/BuyButton");
    ASSERT_TRUE(active("Canvas/Shop/BuyDialog"));
    Input::queueBackKey();
    f.step();
    click("Canvas/ExitDialog/Box/NoButton");
    f.stepSeconds(1.05f);
    EXPECT_THAT(panelsShown(), ElementsAre(0));
    EXPECT_FALSE(active("Canvas/Shop/BuyDialog"));

    click("Canvas/MainMenu/Buttons/PlayButton");
    EXPECT_EQ(shop().displayedBus(), storedRobot);
    EXPECT_FALSE(active("Canvas/Shop/BuyDialog"));
    EXPECT_TRUE(shopButtonsShown());
    std::string error;
    // Invoked by name because the dialog is hidden and its button cannot be clicked.
    ASSERT_TRUE(invokeOperation(shop(), "YesButtonClickedBuyDialog", CallArg::none(), &error)) << error;
    EXPECT_EQ(stored("UserCash"), 5000) << "the old dialog's answer buys nothing";
    EXPECT_EQ(stored("Bus3Status", 0), 0);
    EXPECT_FALSE(f.engine().prefs().hasKey("Bus1Status"));
    EXPECT_EQ(log.errors(), 0) << log.dump();
  }
}

TEST_F(RobotShop, SelectingStoresAnOwnedRobotAndOpensTheMissionSelectionElseStartsTheBuyFlow) {
  // Far below robot 2's price, so the buy flow ends in the other dialog.
  store("UserCash", 50);
  openShop();
  click("Canvas/Shop/Box/RightButton");
  click("Canvas/Shop/Box/SelectButton");
  EXPECT_FALSE(f.engine().prefs().hasKey("SelectedBus"));
  EXPECT_TRUE(active("Canvas/Shop/NotEnoughCashDialog"));
  EXPECT_EQ(AudioLog::count("buttonclick"), 4) << "play, right, then select clicks twice (select and buy)";
  click("Canvas/Shop/NotEnoughCashDialog/Box/OkButton");
  // The shop buttons return only when the dialog has closed, so the wait must come before the next
  // click.
  f.stepSeconds(1.05f);

  click("Canvas/Shop/Box/LeftButton");
  click("Canvas/Shop/Box/SelectButton");
  EXPECT_EQ(stored("SelectedBus"), 1);
  EXPECT_TRUE(log.has("CurrentBus1"));
  EXPECT_THAT(panelsShown(), ElementsAre(3));
  EXPECT_TRUE(active("Canvas/Levels/Box/Grid/Mission2/Lock")) << "the mission selection was set up";
}

TEST_F(RobotShop, UnlockAllOwnsBothRobotsWithoutTouchingTheCash) {
  // Less than either robot's price, so the unlocking cannot have gone through a purchase.
  store("UserCash", 70);
  openShop();
  click("Canvas/Shop/Box/RightButton");
  click("Canvas/Shop/Box/UnlockAllButton");
  EXPECT_EQ(stored("Bus2Status"), 1);
  EXPECT_EQ(stored("Bus3Status"), 1);
  EXPECT_EQ(stored("UserCash"), 70);
  EXPECT_FALSE(lockedShown());
  EXPECT_FALSE(unlockAllShown());
  click("Canvas/Shop/Box/SelectButton");
  EXPECT_EQ(stored("SelectedBus"), 2);
  EXPECT_TRUE(log.has("CurrentBus2"));
}

// A status other than 0 or 1 leaves the display as it was and counts as not owned.
TEST_F(RobotShop, AStatusOfTwoLeavesTheDisplayAndLeadsSelectIntoTheBuyFlow) {
  store("Bus3Status", 2);
  store("UserCash", 5000);
  openShop();
  click("Canvas/Shop/Box/RightButton");  // robot 2, locked: the lock mark shows
  click("Canvas/Shop/Box/RightButton");
  EXPECT_TRUE(lockedShown()) << "robot 3's display keeps robot 2's lock mark";
  // The price shown is still robot 2's, but the purchase below charges robot 3's own: 5000 less
  // 2500 leaves 2500.
  EXPECT_EQ(price(), "1000");
  click("Canvas/Shop/Box/SelectButton");
  EXPECT_TRUE(active("Canvas/Shop/BuyDialog"));
  click("Canvas/Shop/BuyDialog/Box/YesButton");
  EXPECT_EQ(stored("Bus3Status"), 1);
  EXPECT_EQ(stored("UserCash"), 2500);
  EXPECT_FALSE(f.engine().prefs().hasKey("SelectedBus"));
}

TEST_F(RobotShop, ARewardedAdvertPaysFiveHundredOnlyForAVideoWatchedToItsEndFromEitherService) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> ads;
    int cash;
    // Null where no advert is shown and no line is expected.
    const char* line;
  };
  // Each case starts with 100, so a finished video gives 600. An empty override list leaves the
  // primary service ready and finishing; the secondary is reached by making the primary's rewarded
  // video not ready.
  const std::vector<Case> cases = {
      {"primary finished", {}, 600, "The ad was successfully shown."},
      {"primary skipped",
       {{"ads.primary.rewardedResult", "Skipped"}},
       100,
       "The ad was skipped before reaching the end."},
      {"primary failed", {{"ads.primary.rewardedResult", "Failed"}}, 100, "The ad failed to be shown."},
      {"secondary finished", {{"ads.primary.rewardedReady", "false"}}, 600,
       "ads: secondary: showed rewarded video: Finished"},
      // A video that did not finish earns nothing, whichever service showed it.
      {"secondary failed",
       {{"ads.primary.rewardedReady", "false"}, {"ads.secondary.rewardedResult", "Failed"}},
       100,
       "ads: secondary: showed rewarded video: Failed"},
      {"secondary skipped",
       {{"ads.primary.rewardedReady", "false"}, {"ads.secondary.rewardedResult", "Skipped"}},
       100,
       "ads: secondary: showed rewarded video: Skipped"},
      {"neither", {{"ads.primary.rewardedReady", "false"}, {"ads.secondary.rewardedLoaded", "false"}}, 100, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshRun();
    f.engine();  // overrides belong to the running engine
    for (const auto& [key, value] : c.ads) ASSERT_TRUE(AdSettings::override(key, value));
    store("UserCash", 100);
    openShop();
    click("Canvas/Shop/Box/VideoButton");
    EXPECT_EQ(stored("UserCash"), c.cash);
    EXPECT_EQ(cash(), c.cash == 100 ? " 100" : "600");
    if (c.line) {
      EXPECT_TRUE(log.has(c.line)) << log.dump();
    }
    // Only the primary's failure is logged as an error; a failed video of the secondary leaves the
    // error count at 0.
    EXPECT_EQ(log.errors(), std::string(c.name) == "primary failed" ? 1 : 0) << log.dump();
    EXPECT_EQ(AudioLog::count("buttonclick"), 1) << "only the play button clicks";
  }
}

TEST_F(RobotShop, TheVideoButtonShowsExactlyWhileThePrimaryDefaultPlacementIsReady) {
  openShop();
  f.step();
  EXPECT_TRUE(active("Canvas/Shop/Box/VideoButton"));
  AdSettings::override("ads.primary.defaultReady", "false");
  // The button follows the placement as frames run, so the override shows only after a step.
  f.step();
  EXPECT_FALSE(active("Canvas/Shop/Box/VideoButton")) << "even with a rewarded video ready";
}

// Every visit to the shop sets it up again; the bad value is reported once a run of the program.
TEST_F(RobotShop, AStoredRobotOutsideOneToThreeShowsRobotOneWithOneWarningARun) {
  store("SelectedBus", 7);
  openShop();
  EXPECT_EQ(shop().displayedBus(), 1);
  EXPECT_THAT(robotsShown(), ElementsAre(0));
  for (int visit = 0; visit < 3; ++visit) {
    click("Canvas/Shop/Box/BackButton");
    f.stepSeconds(1.05f);
    click("Canvas/MainMenu/Buttons/PlayButton");
    EXPECT_EQ(shop().displayedBus(), 1);
  }
  // Four openings of the shop, the first and three more visits, give one warning between them.
  EXPECT_EQ(log.warnings(), 1) << log.dump();
  EXPECT_EQ(log.countContaining("stored \"SelectedBus\" 7"), 1) << log.dump();
  // The bad value is left in the store, which is why a new run meets it again.
  EXPECT_EQ(stored("SelectedBus"), 7);
  EXPECT_EQ(log.errors(), 0) << log.dump();

  f.restartEngine();
  // Drops the first run's warning, so the count below belongs to the new run alone.
  log.clear();
  arrive();
  click("Canvas/MainMenu/Buttons/PlayButton");
  EXPECT_EQ(log.countContaining("stored \"SelectedBus\" 7"), 1) << "a new run says it again";
}

TEST_F(RobotShop, BackClosesTheShopAndASecondLaterShowsTheMainMenu) {
  openShop();
  click("Canvas/Shop/Box/BackButton");
  // The click only starts the close; the main menu is looked for once the animation's second has
  // passed.
  EXPECT_TRUE(closing("Canvas/Shop/Box"));
  f.stepSeconds(1.05f);
  EXPECT_THAT(panelsShown(), ElementsAre(0));
}

}  // namespace
}  // namespace tri::test
