#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const char* const kAgain = "ads: primary: initialize again with game id '1000001' ignored; already running";

// What both roads leave behind: the settings chosen, robot 2 bought with the two missions' winnings
// (500 + 1000 earned, 1000 spent) and selected, mission 3 open, robot 2's first mission chosen.
const char* const kPrefsAfterRoad = R"({"Bus2Status": 1, "CurrentLevel": 1, "Music": 2, "Quality": 3,
    "SelectedBus": 2, "SelectedMode": 1, "ShowRateDialog": 3, "UserCash": 500, "totalLevels": 3})";

// The log of the road, with each mission's lines between its start ("CurrentBus1") and the win's advert.
std::vector<std::string> roadLines(const std::vector<std::string>& mission1, const std::vector<std::string>& mission2) {
  std::vector<std::string> lines = {
      // The first arrival at the main menu; quality chosen, music off.
      "ads: primary: initialised with game id '1000001', test mode off",
      "NextOff",
      "quality: level 2 'Medium'",
      "quality: level 3 'High'",
      "quality: level 3 'High'",
      // Shop: robot 1 selected; mission 1 chosen.
      "CurrentBus1",
      "ads: secondary: showed interstitial",
      "CurrentBus1",
  };
  lines.insert(lines.end(), mission1.begin(), mission1.end());
  lines.insert(lines.end(), {"ads: primary: showed 'video': Finished",
                             // The next button: straight to the mission selection, mission 2 open.
                             kAgain, "Next", "ads: secondary: showed interstitial", "CurrentBus1"});
  lines.insert(lines.end(), mission2.begin(), mission2.end());
  lines.insert(lines.end(), {"ads: primary: showed 'video': Finished",
                             // Home: the main menu with the stored settings; robot 2 bought and played.
                             kAgain, "NextOff", "quality: level 3 'High'", "CurrentBus2",
                             "ads: secondary: showed interstitial", "CurrentBus2"});
  return lines;
}

class MenuRoad : public BinaryTest {
 public:
  nlohmann::json prefs() { return nlohmann::json::parse(readWholeFile(dir / "data" / "prefs.json")); }
  BinaryRun play(const char* script, std::vector<std::string> more = {}) {
    const std::string path = std::string(TRIMORPH_SOURCE_ASSETS) + "/../tests/menu/scripts/" + script;
    std::vector<std::string> args = {"--headless", "--scene", "MBL", "--frames", "8000", "--input", path};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }
  std::string prefsFile() { return (dir / "data" / "prefs.json").string(); }
};

// The real binary on a fresh data folder plays the input script through the menu, two missions won by
// shooting every enemy (each kill counted, then the win) and the shop, and ends once robot 2's first
// mission is chosen and saved; every click and stick move must reach a visible control (a missed one is
// an error line on stderr). A second run on the same folder applies the settings chosen in the first.
TEST_F(MenuRoad, AFreshInstallPlaysFromTheMenuThroughTwoMissionsWonByShootingToRobotTwoAndKeepsItsSettings) {
  BinaryRun r = play("menu_road.txt");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.outLines(),
              ElementsAreArray(roadLines({"chkpoint1", "chkpoint2", "chkpoint3", "complete"},
                                         {"chkpoint1", "chkpoint2", "chkpoint3", "chkpoint4", "complete"})))
      << "no 'fail': the robot is never shot down on the way";
  nlohmann::json p = prefs();
  EXPECT_EQ(p, nlohmann::json::parse(kPrefsAfterRoad)) << p.dump(2);

  BinaryRun next = run({"--headless", "--frames", "5"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_THAT(next.outLines(), ElementsAre("ads: primary: initialised with game id '1000001', test mode off", "NextOff",
                                           "quality: level 3 'High'"))
      << "the menu starts first and applies the stored quality";
  EXPECT_EQ(prefs()["ShowRateDialog"], 4);
}

// The same road with both missions won through the finish zone by the bird, flown past the enemies:
// no enemy is counted, and the outcome, the rewards and the rest of the road are the same.
TEST_F(MenuRoad, TheBirdThroughTheFinishZoneWinsBothMissionsOnTheSameRoad) {
  BinaryRun r = play("menu_road_bird.txt");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.outLines(), ElementsAreArray(roadLines({"complete"}, {"complete"})));
  nlohmann::json p = prefs();
  EXPECT_EQ(p, nlohmann::json::parse(kPrefsAfterRoad)) << p.dump(2);
}

// The main job's last line says in words what the road came to, from what the game did and what it
// saved; a run that changed nothing says so too.
TEST_F(MenuRoad, WithSummaryTheRoadEndsWithOneLineSayingWhatWasPlayedWonAndBoughtAndWhereItIsKept) {
  BinaryRun r = play("menu_road.txt", {"--summary"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_FALSE(r.outLines().empty());
  EXPECT_EQ(r.outLines().back(),
            "Summary: played missions 1 and 2 with robot 1, then mission 1 with robot 2; won missions 1 and 2; "
            "bought robot 2 for 1000; cash 500, missions 1 to 3 open; progress saved in '" +
                prefsFile() + "'");

  BinaryRun idle = run({"--headless", "--frames", "5", "--summary"});
  EXPECT_EQ(idle.exitCode, 0) << idle.err;
  EXPECT_EQ(idle.outLines().back(),
            "Summary: played nothing; won nothing; bought nothing; cash 500, missions 1 to 3 open; progress saved in '" +
                prefsFile() + "'")
      << "the rate counter moved, so the store was saved";
}

// The endless run as a player starts it: PLAY, the shop's ENDLESS RUN, a mission button; the robot runs
// until it is shot dead.
TEST_F(MenuRoad, TheShopsEndlessRunButtonStartsAnEndlessRunThroughTheMenu) {
  BinaryRun r = play("endless_from_menu.txt", {"--summary"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const nlohmann::json p = prefs();
  EXPECT_EQ(p["SelectedMode"], 2);
  ASSERT_TRUE(p.contains("BestDistance")) << p.dump();
  const std::string metres = std::to_string(p["BestDistance"].get<int>());
  EXPECT_THAT(r.outLines(), ::testing::Contains("Distance " + metres + " m"));
  EXPECT_EQ(r.outLines().back(), "Summary: played an endless run (" + metres +
                                     " m) with robot 1; won nothing; lost 1; bought nothing; cash 0, mission 1 open; "
                                     "progress saved in '" +
                                     prefsFile() + "'");
}

}  // namespace
}  // namespace tri::test
