/*
 * Checks how the player's commands reach the game: steering and stick input, the pause, resume and
 * objective dialogs, the back key and the speed buttons. Commands enter as script calls, button
 * clicks or queued keys, and the results are read from shared static flags, the time scale, the
 * visible dialogs and the logs of adverts and sounds. The statics outlive a scene, so tables of
 * cases either set them by hand or begin each case with freshRun. Dialogs change after delays, and
 * the waits are chosen to end just before or just after them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "forms/GameplayJoystick.h"
#include "forms/MoveCarScript.h"
#include "mission/MissionFixture.h"
#include "mission/vehicleControllerScript.h"
#include "platform/present/Animator.h"
#include "platform/present/Input.h"

namespace tri::test {
namespace {

using GameplayControls = MissionTest;
using G = GameplayScriptNew;

// A snapshot of the three steering flags, so that a case compares them as one value.
struct Flags {
  bool left, right, pressed;
  bool operator==(const Flags&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Flags& f) {
  return o << "isLeft " << f.left << " isRight " << f.right << " isControlPressed " << f.pressed;
}
Flags flags() { return {G::isLeft, G::isRight, G::isControlPressed}; }

// Releasing one side clears isControlPressed even while the other is held: left down, right down,
// right up leaves isLeft true and the other two false.
TEST_F(GameplayControls, SteeringCommandsSetTheSharedFlagsOnlyWhileFlying) {
  struct Case {
    const char* name;
    bool fly;
    std::vector<void (G::*)()> ops;
    Flags expected;
  } cases[] = {
      {"left while walking", false, {&G::LeftButtonDown}, {false, false, false}},
      {"right while walking", false, {&G::RightButtonDown}, {false, false, false}},
      {"left while flying", true, {&G::LeftButtonDown}, {true, false, true}},
      {"right while flying", true, {&G::RightButtonDown}, {false, true, true}},
      {"both, then right released",
       true,
       {&G::LeftButtonDown, &G::RightButtonDown, &G::RightButtonUp},
       {true, false, false}},
      {"left, then left released", true, {&G::LeftButtonDown, &G::LeftButtonUp}, {false, false, false}},
  };
  loadGameplay();
  G& g = gameplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scene is loaded once for all cases, so the flags of the case before are cleared by hand.
    G::isLeft = G::isRight = G::isControlPressed = false;
    G::fly = c.fly;
    for (auto op : c.ops) (g.*op)();
    EXPECT_EQ(flags(), c.expected);
  }
  // A press while not flying clears the shared flag that the other side set while flying.
  G::fly = true;
  g.RightButtonDown();
  G::fly = false;
  g.LeftButtonDown();
  // Right pressed in flight gives {false, true, true}. The left press on foot then clears only
  // isControlPressed, and isRight stays set.
  EXPECT_EQ(flags(), (Flags{false, true, false}));
}

TEST_F(GameplayControls, TheStickCommandsAreStoredOnlyWhileFlying) {
  loadGameplay();
  G& g = gameplay();
  // Ignored calls leave both fields at 0. In flight the numbers are stored as they come: 100 is
  // not clamped to 1.
  g.VerticalMovement(100);
  g.HorizontalMovement(-100);
  EXPECT_EQ(g.downSpinner, 0);
  EXPECT_EQ(g.steerSpinner, 0);
  G::fly = true;
  g.VerticalMovement(-0.5f);
  g.HorizontalMovement(100);
  EXPECT_EQ(g.downSpinner, -0.5f);
  EXPECT_EQ(g.steerSpinner, 100);
}

TEST_F(GameplayControls, AHeldTurnYawsTheCarFiftyFiveDegreesPerSecondOfGameTime) {
  struct Case {
    const char* name;
    bool fly, left, right;
    float timeScale;
    float expectedYaw;
  } cases[] = {
      {"left", true, true, false, 1, 360 - 55}, {"right", true, false, true, 1, 55},
      {"both cancel", true, true, true, 1, 0},  {"left at half speed", true, true, false, 0.5f, 360 - 27.5f},
      {"paused", true, true, false, 0, 0},      {"not flying", false, true, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshRun();
    loadGameplay();
    f.step();  // the form switcher's start-up clears `fly`; set the flags after it
    Transform& car = object("Player/BirdPlayer").transform();
    // Pitch and roll start away from zero, so a turn that disturbs them would show.
    car.setLocalEulerAngles({10, 0, 5});
    G::fly = c.fly;
    G::isLeft = c.left;
    G::isRight = c.right;
    Time::setTimeScale(c.timeScale);
    // Sixty steps make one second at scale 1: 55 degrees to the right, 360 - 55 = 305 to the left,
    // and at scale 0.5 half of that left turn, 332.5.
    f.step(60);
    Vector3 e = car.localEulerAngles();
    // A yaw a hair below zero may be read as 359.999. Shifted by 0.01 before the wrap and back
    // after it, it becomes -0.001, which passes as 0.
    EXPECT_NEAR(math::wrap360(e.y + 0.01f) - 0.01f, c.expectedYaw, 0.05f);
    EXPECT_NEAR(e.x, 10, 0.01f);
    EXPECT_NEAR(e.z, 5, 0.01f);
  }
}

TEST_F(GameplayControls, TheBackKeyOpensThePauseDialogAgainAndAsksForAnotherAdvert) {
  loadGameplay();
  f.step();
  Input::queueBackKey();
  f.step();
  EXPECT_TRUE(active("Canvas/PauseDialog"));
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_FALSE(gameButtonsShown());
  EXPECT_EQ(log.count("ads: secondary: showed interstitial"), 1) << log.dump();
  EXPECT_EQ(AudioLog::count("buttonclick"), 1);

  Input::queueBackKey();
  // Keys are still read at time scale 0: frames go on while game time stands still.
  f.step();
  EXPECT_EQ(log.count("ads: secondary: showed interstitial"), 2) << "no guard: a second advert";
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_EQ(AudioLog::count("buttonclick"), 2);
}

// Over an outcome dialog the back key would open the pause dialog beneath it, and its resume would
// start time again behind the outcome: the key leaves both outcomes alone.
TEST_F(GameplayControls, TheBackKeyLeavesAnOutcomeDialogAlone) {
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "fail dialog" : "complete dialog");
    freshRun();
    loadGameplay();
    f.step();
    if (fail)
      gameplay().GameFailforAdsCalling();
    else
      gameplay().GameCompleteforAdsCalling();
    EXPECT_EQ(gameplay().outcome(), GameplayScriptNew::Outcome::Ending);
    f.stepSeconds(3.1f);
    ASSERT_TRUE(active(fail ? "Canvas/GameFailDialog" : "Canvas/GameCompleteDialog"));
    EXPECT_EQ(gameplay().outcome(), GameplayScriptNew::Outcome::Shown);
    // The ending may have shown adverts of its own, so the count is taken now and only its growth
    // matters.
    const int adverts = log.countContaining("ads:");
    Input::queueBackKey();
    f.step();
    EXPECT_FALSE(active("Canvas/PauseDialog"));
    EXPECT_EQ(log.countContaining("ads:"), adverts) << log.dump();
    EXPECT_EQ(Time::timeScale(), 0);
  }
}

TEST_F(GameplayControls, TheInterstitialRequestPrefersAReadyPrimaryService) {
  // SetUp resets the advert service, and without a primary one the request goes to the secondary,
  // as the back key test shows.
  AdService::initialize("1000001", false);
  loadGameplay();
  gameplay().PauseButtonClicked();
  EXPECT_EQ(log.countContaining("ads: primary: showed 'video'"), 1) << log.dump();
  EXPECT_EQ(log.countContaining("ads: secondary"), 0) << log.dump();
}

TEST_F(GameplayControls, WithSoundOffThePauseButtonMakesNoClick) {
  store("Sound", 2);
  loadGameplay();
  gameplay().PauseButtonClicked();
  EXPECT_EQ(AudioLog::count("buttonclick"), 0);
  EXPECT_TRUE(active("Canvas/PauseDialog"));
}

TEST_F(GameplayControls, ResumeRunsTimeAtOnceAndBringsTheButtonsBackOneSecondLater) {
  loadGameplay();
  f.step();
  gameplay().PauseButtonClicked();
  f.step();
  click("Canvas/PauseDialog/Panel/ResumeButton");
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(object("Canvas/PauseDialog/Panel").getComponent<Animator>()->getBool("Close"));
  // 0.9 s and then 0.15 s more bracket the one-second delay: at 0.9 the dialog must still be
  // there, at 1.05 it must be gone.
  f.stepSeconds(0.9f);
  EXPECT_TRUE(active("Canvas/PauseDialog")) << "the closing animation still plays";
  EXPECT_FALSE(gameButtonsShown());
  f.stepSeconds(0.15f);
  EXPECT_FALSE(active("Canvas/PauseDialog"));
  EXPECT_TRUE(gameButtonsShown());

  // Shown again, the dialog opens afresh.
  gameplay().PauseButtonClicked();
  EXPECT_FALSE(object("Canvas/PauseDialog/Panel").getComponent<Animator>()->getBool("Close"));
}

TEST_F(GameplayControls, SpeedButtonsReachTheFlightControlOnlyOffTheGround) {
  const std::string boost = "Canvas/HUD/Controls/BirdPanel/BoostButton";
  const std::string cruise = "Canvas/HUD/Controls/BirdPanel/CruiseButton";
  loadGameplay();
  f.step();
  click("Canvas/ObjectiveDialog/OkButton");
  f.stepSeconds(1.05f);
  click("Canvas/HUD/Controls/RobotPanel/BirdButton");
  f.stepSeconds(2.1f);
  MoveCarScript& flight = *object("Player/BirdPlayer").getComponent<MoveCarScript>();
  ASSERT_TRUE(flight.enabled());
  ASSERT_TRUE(vehicleControllerScript::OnGround) << "the bird arrives on the floor";

  click(boost);
  f.step();
  EXPECT_FALSE(flight.isSpeedButtonPressed) << "on the ground the boost does not reach the flight";
  EXPECT_LE(flight.speed, 8);
  // Set by hand, because a cruise click that got through would clear it. With the flag already
  // false the check would prove nothing.
  flight.isSpeedButtonPressed = true;
  click(cruise);
  EXPECT_TRUE(flight.isSpeedButtonPressed) << "nor does the cruise button";
  flight.isSpeedButtonPressed = false;

  // Climb off the floor.
  object("Canvas/HUD/Controls/Stick").getComponent<GameplayJoystick>()->holdAt(0, -1);
  // The frame limit makes a bird that never takes off fail the check below instead of looping for
  // ever.
  for (int frame = 0; frame < 600 && vehicleControllerScript::OnGround; ++frame) f.step();
  ASSERT_FALSE(vehicleControllerScript::OnGround) << "the bird has taken off";
  // Still at cruising speed, so the 40 read below can only come from the button, and it is reached
  // in a single step.
  ASSERT_LE(flight.speed, 8);

  click(boost);
  EXPECT_TRUE(flight.isSpeedButtonPressed);
  f.step();
  EXPECT_FLOAT_EQ(flight.speed, 40) << "the boost reaches the flight in the air";
  click(cruise);
  EXPECT_FALSE(flight.isSpeedButtonPressed);
  f.step();
  EXPECT_FLOAT_EQ(flight.speed, 8) << "and so does the cruise button";
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(GameplayControls, TheObjectiveDialogClosesBringsUpTheGameButtonsAndSendsInTheMissionsEnemies) {
  store("CurrentLevel", 2);
  loadGameplay();
  f.step();
  click("Canvas/ObjectiveDialog/OkButton");
  EXPECT_TRUE(object("Canvas/ObjectiveDialog").getComponent<Animator>()->getBool("Close"));
  EXPECT_EQ(AudioLog::count("buttonclick"), 1);
  // The enemies come in at the click itself, while the dialog is still closing. The game buttons
  // are up about a second later.
  EXPECT_TRUE(active("Enemies/Mission2"));
  EXPECT_FALSE(active("Enemies/Mission1"));
  EXPECT_EQ(text("Canvas/HUD/Counter"), "0/4") << "showing the enemies destroys none";
  f.stepSeconds(1.05f);
  EXPECT_FALSE(active("Canvas/ObjectiveDialog"));
  EXPECT_TRUE(gameButtonsShown());

  // Enabling it sets time running even while another dialog froze it.
  gameplay().PauseButtonClicked();
  ASSERT_EQ(Time::timeScale(), 0);
  call("Canvas/ObjectiveDialog", "ObjectiveDialogScriptNew", "ShowObjectiveDialog");
  EXPECT_TRUE(log.has("Show"));
  EXPECT_TRUE(active("Canvas/ObjectiveDialog"));
  EXPECT_EQ(Time::timeScale(), 1);
}

}  // namespace
}  // namespace tri::test
