// The proofs that the missions are won by fighting, through the real binary headless at --dt 0.02:
// the autoplay with the finish-zone flight forbidden destroys every enemy of all ten missions, once
// in the robot and once in the tank; and the person-like player (a reaction time, a wandering aim,
// rationed presses, no knowledge of enemies out of sight) wins most missions within three
// attempts each. Their own ctest label ("autoplay-fight").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <map>
#include <regex>
#include <set>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

struct Outcome {
  int mission = 0;
  bool won = false;
  int destroyed = 0;
  int total = 0;
};

class AutoplayFight : public BinaryTest {
 public:
  BinaryRun play(const std::string& style, const std::string& folder, const std::string& seed) {
    return runBinary({"--headless", "--autoplay=" + style, "--dt", "0.02", "--seed", seed, "--data-dir",
                      (dir / folder).string()},
                     dir);
  }
  static std::vector<Outcome> outcomes(const BinaryRun& r) {
    static const std::regex line("autoplay: mission ([0-9]+) (won|lost) in [0-9.]+ s of game time, ([0-9]+) of ([0-9]+) enemies destroyed");
    std::vector<Outcome> out;
    for (const std::string& l : r.outLines()) {
      std::smatch m;
      if (std::regex_match(l, m, line))
        out.push_back({std::stoi(m[1]), m[2] == "won", std::stoi(m[3]), std::stoi(m[4])});
    }
    return out;
  }
  // Every mission won once, in order, each with all of its enemies destroyed.
  static void expectEveryEnemyOfEveryMission(const BinaryRun& r) {
    std::vector<int> won;
    for (const Outcome& o : outcomes(r))
      if (o.won) {
        won.push_back(o.mission);
        EXPECT_GT(o.total, 0) << "mission " << o.mission;
        EXPECT_EQ(o.destroyed, o.total) << "mission " << o.mission << " was won without destroying every enemy";
      }
    EXPECT_EQ(won, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << r.out;
  }
};

TEST_F(AutoplayFight, TheRobotDestroysEveryEnemyOfEveryMission) {
  BinaryRun r = play("fight", "robot", "3");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  expectEveryEnemyOfEveryMission(r);
  EXPECT_EQ(nlohmann::json::parse(readWholeFile(dir / "robot" / "prefs.json"))["totalLevels"], 11);
}

TEST_F(AutoplayFight, TheTankDestroysEveryEnemyOfEveryMission) {
  BinaryRun r = play("tank", "tank", "4");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  expectEveryEnemyOfEveryMission(r);
}

// From a fresh data folder the person plays on; when it loses a mission three times (and gives
// up), the next mission is opened for it, as a friend's help would, and it plays on from there.
TEST_F(AutoplayFight, APersonLikePlayerWinsAtLeastEightOfTheTenMissionsWithinThreeAttemptsEach) {
  std::set<int> won, givenUp;
  int start = 1;
  for (int run = 0; run < 10 && start <= 10; ++run) {
    const std::string folder = "person" + std::to_string(run);
    if (start > 1) write(folder + "/prefs.json", "{\"totalLevels\": " + std::to_string(start) + "}");
    BinaryRun r = play("person", folder, "11");
    std::map<int, int> lost;
    int last = start;
    for (const Outcome& o : outcomes(r)) {
      last = std::max(last, o.mission);
      if (o.won) {
        EXPECT_LE(lost[o.mission], 2) << "won only after three lost attempts";
        EXPECT_EQ(o.destroyed, o.total) << "a person-like player fights: no finish-zone flights";
        won.insert(o.mission);
      } else {
        ++lost[o.mission];
      }
    }
    if (r.exitCode == 0) break;
    ASSERT_THAT(r.err, ::testing::HasSubstr("gave up")) << r.err << r.out;
    givenUp.insert(last);
    start = last + 1;
  }
  EXPECT_GE(won.size(), 8u) << "given up: " << ::testing::PrintToString(givenUp);
}

}  // namespace
}  // namespace tri::test
