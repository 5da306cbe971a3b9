#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::StartsWith;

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

// The first enemies are those of the first random tile, laid at the first tile change (280 m): the
// run ends between there and that tile's far end.
TEST_F(EndlessBinaryRun, AScriptedRunEndsWhenThePlayerIsShotDeadAndKeepsItsDistanceAsTheBest) {
  BinaryRun r = play();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const int metres = distanceOf(r);
  EXPECT_GT(metres, 280) << r.out;
  EXPECT_LT(metres, 1731 - 400) << r.out;
  const std::string d = std::to_string(metres);
  // The run ends once, as a mission fail: the distance and the new best come right after its line.
  const auto lines = r.outLines();
  auto fail = std::find(lines.begin(), lines.end(), "fail");
  ASSERT_GE(lines.end() - fail, 3) << r.out;
  EXPECT_EQ(fail[1], "Distance " + d + " m");
  EXPECT_EQ(fail[2], "BestDistance " + d);
  EXPECT_THAT(lines, Contains(StartsWith("Distance ")).Times(1));
  EXPECT_EQ(prefs().value("BestDistance", -1), metres);
  // The track's meshes change with every tile and are never cached (at most the scene's own is).
  EXPECT_LE(cachedMeshes(), 1);

  // The same run again does not beat it: nothing new is written.
  BinaryRun again = play();
  EXPECT_EQ(distanceOf(again), metres);
  EXPECT_THAT(again.outLines(), Contains("Distance " + d + " m"));
  EXPECT_THAT(again.outLines(), Not(Contains(StartsWith("BestDistance"))));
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
