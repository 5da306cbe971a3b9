#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class MenuRoad : public BinaryTest {
 public:
  nlohmann::json prefs() { return nlohmann::json::parse(readWholeFile(dir / "data" / "prefs.json")); }
};

// The real binary on a fresh data folder plays the input script through the menu, two won missions
// and the shop, and ends once robot 2's first mission is chosen and saved; every click must reach a
// visible button (a missed one is an error line on stderr).
// A second run on the same folder applies the settings chosen in the first.
TEST_F(MenuRoad, AFreshInstallPlaysFromTheMenuThroughTwoWonMissionsToRobotTwoAndKeepsItsSettings) {
  const std::string script = std::string(TRIMORPH_SOURCE_ASSETS) + "/../tests/menu/scripts/menu_road.txt";
  BinaryRun r = run({"--headless", "--scene", "MBL", "--frames", "8000", "--input", script});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const char* again = "ads: primary: initialize again with game id '1000001' ignored; already running";
  EXPECT_THAT(r.outLines(), ElementsAreArray<std::string>({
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
                                "complete",
                                "ads: primary: showed 'video': Finished",
                                // The next button: straight to the mission selection, mission 2 open.
                                again,
                                "Next",
                                "ads: secondary: showed interstitial",
                                "CurrentBus1",
                                "complete",
                                "ads: primary: showed 'video': Finished",
                                // Home: the main menu with the stored settings; robot 2 bought and played.
                                again,
                                "NextOff",
                                "quality: level 3 'High'",
                                "CurrentBus2",
                                "ads: secondary: showed interstitial",
                                "CurrentBus2",
                            }));
  nlohmann::json p = prefs();
  EXPECT_EQ(p, nlohmann::json::parse(R"({"Bus2Status": 1, "CurrentLevel": 1, "Music": 2, "Quality": 3,
      "SelectedBus": 2, "SelectedMode": 1, "ShowRateDialog": 3, "UserCash": 500, "totalLevels": 3})"))
      << p.dump(2);

  BinaryRun next = run({"--headless", "--frames", "5"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_THAT(next.outLines(), ElementsAre("ads: primary: initialised with game id '1000001', test mode off", "NextOff",
                                           "quality: level 3 'High'"))
      << "the menu starts first and applies the stored quality";
  EXPECT_EQ(prefs()["ShowRateDialog"], 4);
}

}  // namespace
}  // namespace tri::test
