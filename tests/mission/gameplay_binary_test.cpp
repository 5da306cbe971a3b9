#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;

class GameplayRun : public BinaryTest {};

TEST_F(GameplayRun, TheGameplaySceneRunsHeadlessAndAScriptOpensAndResumesThePauseDialog) {
  // Every click reaches a visible button or logs an error line, so a clean log proves the dialog
  // opened, resumed and came back. The objective is confirmed without the OK button's second call,
  // which sends in the enemies: they would end the mission before the last pause.
  auto script = write("pause.txt",
                      "10 call Canvas/ObjectiveDialog#ObjectiveDialogScriptNew.OkButtonClicked\n"
                      "90 click Canvas/HUD/PauseButton\n"
                      "120 click Canvas/PauseDialog/Panel/ResumeButton\n"
                      "200 call GameController#GameplayScriptNew.PauseButtonClicked\n"
                      "230 click Canvas/PauseDialog/Panel/ResumeButton\n"
                      "300 click Canvas/HUD/PauseButton\n");
  BinaryRun r = run({"--headless", "--scene", "Gameplay", "--frames", "320", "--input", script.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.outLines(), ElementsAre("CurrentBus1", "ads: secondary: showed interstitial",
                                        "ads: secondary: showed interstitial", "ads: secondary: showed interstitial"));
}

}  // namespace
}  // namespace tri::test
