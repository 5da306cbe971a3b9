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

// Standing still, the robot is shot down and its death offers the revive (a click on a hidden
// button would be an error line). Taken, the robot goes on from the checkpoint and the mission is
// won and paid with no fail on the way; declined, the mission ends in the fail dialog, unpaid.
TEST_F(MissionPlay, AReviveAfterTheRobotIsShotDownSavesMissionOneAndDecliningLosesIt) {
  BinaryRun revived = run({"--headless", "--scene", "Gameplay", "--frames", "2000", "--input",
                           std::string(TRIMORPH_SOURCE_ASSETS) + "/../tests/combat/scripts/revive_win_mission1.txt"});
  EXPECT_EQ(revived.exitCode, 0) << revived.err;
  EXPECT_EQ(revived.err, "");
  EXPECT_THAT(revived.outLines(), ElementsAre("CurrentBus1", "chkpoint1", "chkpoint2", "chkpoint3", "complete",
                                              "ads: secondary: showed interstitial"));
  auto prefs = nlohmann::json::parse(readWholeFile(dir / "data" / "prefs.json"));
  EXPECT_EQ(prefs["UserCash"], 500);
  EXPECT_EQ(prefs["totalLevels"], 2);

  std::filesystem::remove_all(dir / "data");
  BinaryRun declined = play("lose_mission1_decline.txt");
  EXPECT_EQ(declined.exitCode, 0) << declined.err;
  EXPECT_EQ(declined.err, "");
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "prefs.json", ec)) << "nothing earned, nothing saved";
  EXPECT_THAT(declined.outLines(), ElementsAre("CurrentBus1", "fail", "ads: secondary: showed interstitial"))
      << "one fail, started by the no-thanks button; its dialog froze the game";
}

}  // namespace
}  // namespace tri::test
