#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;

class EndlessBinaryRun : public BinaryTest {
 protected:
  void SetUp() override { writePrefs(R"({"SelectedMode": 2})"); }
  void writePrefs(const std::string& json) { write("data/prefs.json", json); }
  nlohmann::json prefs() { return nlohmann::json::parse(readWholeFile(dir / "data" / "prefs.json")); }
  BinaryRun play() {
    const std::string script = std::string(TRIMORPH_SOURCE_ASSETS) + "/../tests/mission/scripts/endless_run.txt";
    return run({"--headless", "--scene", "Gameplay", "--frames", "12000", "--input", script});
  }
  int cachedMeshes() {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir / "cache", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      n += it->is_regular_file();
    return n;
  }
  // The metres of the "Distance N m" line, or -1 without one.
  static int distanceOf(const BinaryRun& r) {
    std::smatch m;
    static const std::regex line("^Distance ([0-9]+) m$");
    for (const std::string& l : r.outLines())
      if (std::regex_match(l, m, line)) return std::stoi(m[1]);
    return -1;
  }
};

// The pond of the first random tile lies some 860 m along; the run passes the first tile change
// (at 280 m) on the way, so the track has been laid ahead of the runner at least once.
TEST_F(EndlessBinaryRun, AScriptedRunEndsInAPondReportsItsDistanceAndKeepsItAsTheBest) {
  BinaryRun r = play();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const int metres = distanceOf(r);
  EXPECT_GT(metres, 800) << r.out;
  EXPECT_LT(metres, 1000) << r.out;
  const std::string d = std::to_string(metres);
  EXPECT_THAT(r.outLines(), ElementsAre("CurrentBus1", "fail", "Distance " + d + " m", "BestDistance " + d,
                                        "ads: secondary: showed interstitial"));
  EXPECT_EQ(prefs().value("BestDistance", -1), metres);
  // The track's meshes change with every tile and are never cached (at most the scene's own is).
  EXPECT_LE(cachedMeshes(), 1);

  // The same run again does not beat it: nothing new is written.
  BinaryRun again = play();
  EXPECT_EQ(distanceOf(again), metres);
  EXPECT_THAT(again.outLines(),
              ElementsAre("CurrentBus1", "fail", "Distance " + d + " m", "ads: secondary: showed interstitial"));
  EXPECT_EQ(prefs().value("BestDistance", -1), metres);
}

TEST_F(EndlessBinaryRun, ABetterStoredBestStaysAsItIs) {
  writePrefs(R"({"SelectedMode": 2, "BestDistance": 5000})");
  BinaryRun r = play();
  EXPECT_GT(distanceOf(r), 0) << r.out;
  EXPECT_EQ(r.out.find("BestDistance"), std::string::npos) << r.out;
  EXPECT_EQ(prefs().value("BestDistance", -1), 5000);
}

}  // namespace
}  // namespace tri::test
