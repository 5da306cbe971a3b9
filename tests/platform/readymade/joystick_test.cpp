/*
 * Checks the on-screen stick with queued touches and with scripted input. One fixture uses a bare
 * stick that answers to the whole screen, which isolates the arithmetic and the events. The other
 * places a stick on a canvas beside an overlapping button, which adds hit testing and the moving
 * knob. In both, a touch is queued and then a step lets the stick read it, and the finger that
 * pressed stays the owner until it lifts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "platform/readymade/Joystick.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// No delta is filled in, because the stick measures from the finger's position.
Touch touch(int id, glm::vec2 pos, TouchPhase phase) {
  Touch t;
  t.fingerId = id;
  t.position = pos;
  t.phase = phase;
  return t;
}

// The game's kind of stick: it forwards through the hooks instead of listening.
class ForwardingStick : public Joystick {
 public:
  // Hook calls in order, kept apart from the event counters in the fixture so that both ways of
  // hearing from the stick can be checked.
  std::vector<std::string> calls;

 protected:
  void onDrag(float h, float v) override { calls.push_back("drag " + std::to_string(h) + " " + std::to_string(v)); }
  void onRelease() override { calls.push_back("release"); }
};

// A stick covering the whole 800 x 480 screen: its centre (400, 240) is the rest position.
class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::add<ForwardingStick, Joystick>("TestForwardingStick");
    Scene& s = f.emptyScene();
    Input::setScreenSize(800, 480);
    stick = &s.createObject("Joystick").addComponent<ForwardingStick>();
    stick->movementRange = 100;
    stick->dragged.add([this](float h, float v) { drags.emplace_back(h, v); });
    stick->released.add([this] { ++releases; });
  }
  // Sends one touch and steps once. Tests with two fingers queue their touches directly, since
  // both must arrive in the same step.
  void press(glm::vec2 at, TouchPhase phase, int finger = 1) {
    Input::queueTouch(touch(finger, at, phase));
    f.step();
  }
  test::EngineFixture f;
  ForwardingStick* stick = nullptr;
  std::vector<std::pair<float, float>> drags;
  int releases = 0;
};

}  // namespace

TEST_F(JoystickTest, DeflectionIsTheOffsetOverTheMovementRangeClampedPerAxis) {
  struct Case {
    glm::vec2 at;
    float h, v;
  };
  // Offsets are taken from (400, 240) and divided by 100: (330, 300) gives -0.7 and 0.6. Clamping
  // works on each axis alone, so (0, 479), at -4 and 2.39, becomes (-1, 1) and is not scaled back
  // to a unit circle.
  const Case cases[] = {
      {{400, 240}, 0, 0}, {{450, 240}, 0.5f, 0}, {{400, 140}, 0, -1},       {{330, 300}, -0.7f, 0.6f},
      {{900, 240}, 1, 0}, {{0, 479}, -1, 1},     {{460, 200}, 0.6f, -0.4f},
  };
  // The finger lands on the rest position, and the first case then repeats it as a move. That move
  // raises a drag although nothing changed, which the count at the end relies on: seven cases plus
  // the touch-down make eight.
  press(cases[0].at, TouchPhase::Began);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    press(c.at, TouchPhase::Moved);
    EXPECT_NEAR(stick->horizontal(), c.h, 1e-5);
    EXPECT_NEAR(stick->vertical(), c.v, 1e-5);
    ASSERT_FALSE(drags.empty());
    EXPECT_NEAR(drags.back().first, c.h, 1e-5);
    EXPECT_NEAR(drags.back().second, c.v, 1e-5);
  }
  EXPECT_EQ(drags.size(), std::size(cases) + 1);  // the touch-down is a drag too
  EXPECT_EQ(releases, 0);
}

TEST_F(JoystickTest, LiftingTheFingerReleasesOnceAndCentresTheStick) {
  press({400, 240}, TouchPhase::Began);
  press({480, 300}, TouchPhase::Moved);
  ASSERT_TRUE(stick->isHeld());
  press({480, 300}, TouchPhase::Ended);
  EXPECT_FALSE(stick->isHeld());
  EXPECT_EQ(stick->horizontal(), 0);
  EXPECT_EQ(stick->vertical(), 0);
  // Further steps without touches must not release a second time.
  f.step(3);
  EXPECT_EQ(releases, 1);
  // Touch-down and move give one drag each, and the lift adds only the release: centring the stick
  // is not reported as another drag.
  ASSERT_EQ(stick->calls.size(), 3u);
  EXPECT_EQ(stick->calls.back(), "release");
}

TEST_F(JoystickTest, OnlyTheFingerThatPressedItMovesIt) {
  press({400, 240}, TouchPhase::Began, 1);
  press({450, 240}, TouchPhase::Moved, 1);
  // A second finger that lands while the first holds the stick is someone else's (the fire button).
  Input::queueTouch(touch(1, {450, 240}, TouchPhase::Stationary));
  // Finger 1 is queued as stationary alongside so that it still counts as down. If finger 2 were
  // followed, its place far to the lower left would read as (-1, -1).
  Input::queueTouch(touch(2, {100, 100}, TouchPhase::Began));
  f.step();
  Input::queueTouch(touch(1, {450, 240}, TouchPhase::Stationary));
  Input::queueTouch(touch(2, {120, 100}, TouchPhase::Moved));
  f.step();
  EXPECT_NEAR(stick->horizontal(), 0.5f, 1e-5);
  EXPECT_NEAR(stick->vertical(), 0, 1e-5);
}

TEST_F(JoystickTest, DisablingItWhileHeldReleasesIt) {
  press({400, 240}, TouchPhase::Began);
  press({500, 240}, TouchPhase::Moved);
  stick->setEnabled(false);
  // No step lies between disabling and this check, so the release has to happen inside the call
  // itself.
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(stick->horizontal(), 0);
}

TEST_F(JoystickTest, TheScriptedStickHoldsTheFirstJoystickUntilReleased) {
  std::string error;
  // Scripted values pass through the same clamping as touches, so -2 arrives as -1. The flag
  // before `error` says whether to let go.
  ASSERT_TRUE(Joystick::driveFirst(f.scene(), 0.3f, -2.0f, false, error)) << error;
  f.step();
  EXPECT_NEAR(stick->horizontal(), 0.3f, 1e-5);
  EXPECT_EQ(stick->vertical(), -1);
  f.step(30);  // held, without touches, for as long as the script says
  EXPECT_TRUE(stick->isHeld());
  // Holding a constant deflection raises a single drag, not one per step.
  EXPECT_EQ(drags.size(), 1u);
  ASSERT_TRUE(Joystick::driveFirst(f.scene(), 0, 0, true, error)) << error;
  f.step();
  EXPECT_FALSE(stick->isHeld());
  EXPECT_EQ(releases, 1);
}

TEST(ScriptedStick, WithoutAJoystickInTheSceneItReportsAnError) {
  test::EngineFixture f;
  f.emptyScene();
  std::string error;
  EXPECT_FALSE(Joystick::driveFirst(f.scene(), 1, 0, false, error));
  // Only the word is checked, so the message may change as long as it names what is lacking.
  EXPECT_NE(error.find("joystick"), std::string::npos);
}

namespace {

// A 200 px stick in the bottom-left corner of an 800 x 480 canvas, centred at (150, 150), with a
// fire button drawn over its top-right corner.
class JoystickOnCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine has to be up before the screen size is set, because its start resets the input.
    f.engine();
    Input::setScreenSize(800, 480);
    // Canvas and screen have the same size, so one canvas unit is one pixel. The stick spans 50 to
    // 250 on both axes and the button 210 to 270, leaving an overlap from 210 to 250. The button
    // comes later among the children and is therefore drawn on top.
    f.loadText(R"({"objects": [ {"name": "Canvas", "components": [
        {"type": "Canvas", "referenceResolution": [800, 480, 0]} ], "children": [
      {"name": "Stick", "components": [
        {"type": "RectLayout", "anchorMin": [0, 0, 0], "anchorMax": [0, 0, 0],
         "anchorOffset": [150, 150, 0], "extraSize": [200, 200, 0]},
        {"type": "Image"}, {"type": "Joystick", "movementRange": 100} ]},
      {"name": "Fire", "components": [
        {"type": "RectLayout", "anchorMin": [0, 0, 0], "anchorMax": [0, 0, 0],
         "anchorOffset": [240, 240, 0], "extraSize": [60, 60, 0]},
        {"type": "Image"} ]} ]} ]})");
    stick = f.scene().findFirst<Joystick>().get();
  }
  void touchAt(glm::vec2 at, TouchPhase phase) {
    Input::queueTouch(touch(1, at, phase));
    f.step();
  }
  // The stick shows its deflection by moving its own layout, so the offset rests at (150, 150) and
  // shifts while held.
  Vector3 knob() const { return stick->getComponent<RectLayout>()->anchorOffset; }
  test::EngineFixture f;
  Joystick* stick = nullptr;
};

}  // namespace

TEST_F(JoystickOnCanvas, ADragInsideItsAreaDeflectsItAndMovesTheKnobUntilRelease) {
  touchAt({150, 150}, TouchPhase::Began);
  // Moving 50 right and 50 down from the centre is half the range on each axis, and the knob
  // follows to the finger's position.
  touchAt({200, 100}, TouchPhase::Moved);
  EXPECT_NEAR(stick->horizontal(), 0.5f, 1e-4);
  EXPECT_NEAR(stick->vertical(), -0.5f, 1e-4);
  EXPECT_NEAR(knob().x, 200, 1e-3);
  EXPECT_NEAR(knob().y, 100, 1e-3);
  touchAt({600, 100}, TouchPhase::Moved);  // far outside: still this finger's, clamped
  EXPECT_EQ(stick->horizontal(), 1);
  // The finger is 450 px from the centre, but the knob stops at the movement range: 150 + 100.
  EXPECT_NEAR(knob().x, 250, 1e-3);
  touchAt({600, 100}, TouchPhase::Ended);
  EXPECT_EQ(stick->horizontal(), 0);
  EXPECT_NEAR(knob().x, 150, 1e-3);
  EXPECT_NEAR(knob().y, 150, 1e-3);
}

TEST_F(JoystickOnCanvas, AFingerLandingOutsideItOrOnAnElementDrawnOverItIsIgnored) {
  // The first point misses the stick altogether. The second lies inside its square, but the button
  // covers it there.
  for (glm::vec2 at : {glm::vec2{400, 400}, glm::vec2{240, 240}}) {
    SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
    touchAt(at, TouchPhase::Began);
    // Ownership is decided when the finger lands, so sliding on afterwards must not grab the
    // stick.
    touchAt(at + glm::vec2(-30, -30), TouchPhase::Moved);
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(stick->horizontal(), 0);
    // Lifting the finger lets the next round begin with a fresh touch under the same id.
    touchAt(at, TouchPhase::Ended);
  }
}

TEST_F(JoystickOnCanvas, WithItsImageDisabledItReadsNoTouches) {
  // The image is what makes the stick touchable on a canvas. With it disabled, even a press on the
  // exact centre goes unnoticed, although the stick itself is still enabled.
  stick->getComponent<Image>()->setEnabled(false);
  touchAt({150, 150}, TouchPhase::Began);
  touchAt({200, 150}, TouchPhase::Moved);
  EXPECT_FALSE(stick->isHeld());
}
