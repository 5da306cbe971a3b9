#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;

class MissionPlay : public BinaryTest {
 protected:
  BinaryRun play(const char* script) {
    const std::string path = std::string(TRIMORPH_SOURCE_ASSETS) + "/../tests/combat/scripts/" + script;
    return run({"--headless", "--scene", "Gameplay", "--frames", "1000", "--input", path});
  }
  int count(const BinaryRun& r, const std::string& line) {
    auto lines = r.outLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

// Every enemy falls to the robot's bullets: the counter's chain ends in the reward and the unlock.
TEST_F(MissionPlay, FiringAndSteeringWinsMissionOneAndSavesTheRewardAndTheUnlock) {
  BinaryRun r = play("win_mission1.txt");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.outLines(), ElementsAre("CurrentBus1", "chkpoint1", "chkpoint2", "chkpoint3", "complete",
                                        "ads: secondary: showed interstitial"));
  auto prefs = nlohmann::json::parse(readWholeFile(dir / "data" / "prefs.json"));
  EXPECT_EQ(prefs["UserCash"], 500);
  EXPECT_EQ(prefs["totalLevels"], 2);
}

// Standing still, the robot is shot down; the revive panel comes up and its buttons are clicked
// (a click on a hidden button would be an error line), and the mission ends in the fail dialog
// either way, with nothing earned.
TEST_F(MissionPlay, StandingStillLosesMissionOneWhetherTheReviveIsTakenOrDeclined) {
  BinaryRun revived = play("lose_mission1_revive.txt");
  EXPECT_EQ(revived.exitCode, 0) << revived.err;
  EXPECT_EQ(revived.err, "");
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "prefs.json", ec)) << "nothing earned, nothing saved";

  std::filesystem::remove_all(dir / "data");
  BinaryRun declined = play("lose_mission1_decline.txt");
  EXPECT_EQ(declined.exitCode, 0) << declined.err;
  EXPECT_EQ(declined.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "prefs.json", ec));

  for (const BinaryRun* r : {&revived, &declined}) {
    auto lines = r->outLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "CurrentBus1");
    EXPECT_EQ(lines.back(), "ads: secondary: showed interstitial") << "the fail dialog froze the game";
    EXPECT_EQ(count(*r, "ads: secondary: showed interstitial"), 1);
    EXPECT_EQ(count(*r, "complete"), 0);
    EXPECT_GE(count(*r, "fail"), 1);
  }
  EXPECT_EQ(count(declined, "fail"), count(revived, "fail") + 1) << "declining starts one more mission fail";
}

}  // namespace
}  // namespace tri::test
