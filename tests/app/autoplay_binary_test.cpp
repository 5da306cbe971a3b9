// The whole game played by `trimorph --autoplay` through the real binary: from a fresh install,
// through the menu, all ten missions. Its own ctest label ("autoplay"): the longest test there is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::StartsWith;

const std::vector<int> kAllTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

class AutoplayRun : public BinaryTest {
 public:
  // A run in a data folder of its own (fresh each time).
  BinaryRun play(const std::string& folder, const std::string& seed) {
    return runBinary(
        {"--headless", "--autoplay", "--dt", "0.02", "--seed", seed, "--data-dir", (dir / folder).string()}, dir);
  }
  std::string prefsText(const std::string& folder) { return readWholeFile(dir / folder / "prefs.json"); }

  static std::vector<std::string> autoplayLines(const BinaryRun& r, const std::string& has = "") {
    std::vector<std::string> lines;
    for (const std::string& l : r.outLines())
      if (l.rfind("autoplay: ", 0) == 0 && l.find(has) != std::string::npos) lines.push_back(l);
    return lines;
  }
  // The missions won, in the order of their lines (a lost attempt may come before a win).
  static std::vector<int> won(const BinaryRun& r) {
    std::vector<int> missions;
    for (const std::string& l : autoplayLines(r, " won in ")) missions.push_back(std::stoi(l.substr(18)));
    return missions;
  }
};

// Missions are won in order, one line each: "autoplay: mission N won in S s of game time, K of T
// enemies destroyed". Winning all ten pays 500 × (1 + … + 10) and opens one past the last.
TEST_F(AutoplayRun, AFreshInstallWinsAllTenMissionsTheSameWayForTheSameSeed) {
  BinaryRun first = play("first", "5");
  ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(won(first), kAllTen) << first.out;
  for (const std::string& line : autoplayLines(first))
    EXPECT_THAT(line, ::testing::MatchesRegex("autoplay: mission [0-9]+ (won|lost) in [0-9]+\\.[0-9][0-9] s of game "
                                              "time, [0-9]+ of [0-9]+ enemies destroyed"));
  nlohmann::json prefs = nlohmann::json::parse(prefsText("first"));
  EXPECT_EQ(prefs["totalLevels"], 11) << prefs.dump();
  EXPECT_EQ(prefs["UserCash"], 27500) << prefs.dump();

  BinaryRun again = play("again", "5");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.outLines(), first.outLines()) << "the same seed plays the same game";
  EXPECT_EQ(prefsText("again"), prefsText("first")) << "byte for byte";
}

TEST_F(AutoplayRun, AnotherSeedStillWinsEveryMission) {
  BinaryRun r = play("other", "987654321");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(won(r), kAllTen) << r.out;
  nlohmann::json prefs = nlohmann::json::parse(prefsText("other"));
  EXPECT_EQ(prefs["totalLevels"], 11);
  EXPECT_EQ(prefs["UserCash"], 27500);
}

// A data folder that has mission 10 open already: the player starts at the highest open mission
// and stops once the last is won; missions below the highest are not replayed.
TEST_F(AutoplayRun, StartsAtTheHighestOpenMission) {
  write("late/prefs.json", R"({"totalLevels": 10, "UserCash": 100})");
  BinaryRun r = play("late", "1");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(won(r), std::vector<int>{10}) << r.out;
  nlohmann::json prefs = nlohmann::json::parse(prefsText("late"));
  EXPECT_EQ(prefs["totalLevels"], 11);
  EXPECT_EQ(prefs["UserCash"], 5100);
}

// Robots that fall to one hit: the player takes the revive, loses, restarts, and gives up after the
// sixth loss of the same mission with exit status 1, nothing paid.
TEST_F(AutoplayRun, LosingRestartsTheMissionAndGivesUpAfterSixLosses) {
  const auto assets = dir / "assets";
  std::filesystem::copy(TRIMORPH_SOURCE_ASSETS, assets, std::filesystem::copy_options::recursive);
  nlohmann::json scene = nlohmann::json::parse(readWholeFile(assets / "scenes" / "Gameplay.json"));
  for (auto& root : scene["objects"])
    if (root["name"] == "Player")
      for (auto& form : root["children"])
        for (auto& c : form["components"])
          if (c["type"] == "TargetScriptPlayer") c["damage"] = 1000;
  write("assets/scenes/Gameplay.json", scene.dump());
  // Enemy shots too fast to run across: a player that strafes would otherwise dodge them all.
  nlohmann::json bullet = nlohmann::json::parse(readWholeFile(assets / "templates" / "BulletEnemy.json"));
  for (auto& c : bullet["components"])
    if (c["type"] == "Rigidbody") c["mass"] = 0.1;
  write("assets/templates/BulletEnemy.json", bullet.dump());
  write("weak/prefs.json", R"({"totalLevels": 3})");
  BinaryRun r = runBinary(
      {"--headless", "--autoplay", "--dt", "0.02", "--assets", assets.string(), "--data-dir", (dir / "weak").string()},
      dir);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_EQ(r.err, "trimorph: autoplay: gave up before the last mission was won\n");
  std::vector<std::string> lines = autoplayLines(r);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  for (int i = 0; i < 6; ++i) EXPECT_THAT(lines[i], StartsWith("autoplay: mission 3 lost in "));
  EXPECT_EQ(lines[6], "autoplay: mission 3 lost 6 times; giving up");
  EXPECT_EQ(nlohmann::json::parse(prefsText("weak"))["totalLevels"], 3);
}

}  // namespace
}  // namespace tri::test

namespace tri::test {
namespace {

using AutoplayCommandLine = BinaryTest;

TEST_F(AutoplayCommandLine, RunsOutOfFramesOrRefusesAnInputScriptBesideIt) {
  BinaryRun short_ = run({"--headless", "--autoplay", "--frames", "100"});
  EXPECT_EQ(short_.exitCode, 1);
  EXPECT_EQ(short_.err, "trimorph: autoplay: the run ended before the last mission was won\n");

  const auto script = write("quit.txt", "1 quit\n");
  BinaryRun both = run({"--headless", "--autoplay", "--input", script.string()});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_THAT(both.err, ::testing::StartsWith("trimorph: --autoplay and --input both play the game; give one of them"));
}

}  // namespace
}  // namespace tri::test
