#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;

class GameplayFlight : public BinaryTest {};

// Every click must reach a visible button (a missed one is an error line on stderr), so the clean
// run shows the landing turned the bird back into the robot: only its panel has the bird button.
TEST_F(GameplayFlight, AScriptedFlightLandsOnAGroundZoneTakesOffAgainAndWinsThroughTheFinishZone) {
  const std::string script = std::string(TRIMORPH_SOURCE_ASSETS) + "/../tests/forms/scripts/bird_to_finish.txt";
  BinaryRun r = run({"--headless", "--scene", "Gameplay", "--frames", "6000", "--input", script});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.outLines(), ElementsAre("CurrentBus1", "complete", "ads: secondary: showed interstitial"));
}

}  // namespace
}  // namespace tri::test
