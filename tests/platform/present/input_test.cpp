/*
 * Feeds touches, back key presses, acceleration and screen sizes into Input through its static
 * calls and checks what a component sees of them in its Update. The probe component stores one
 * sample per Update, so position n in its lists stands for the n-th stepped frame of the test.
 * Events are queued before the step that should deliver them. Touch frames are compared as short
 * text such as "1:Began 2:Began", which shows finger, phase and order at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/present/Input.h"
#include "support/EngineFixture.h"

namespace tri {
namespace {

// Samples what the game sees of the input in each Update.
class InputProbe : public Behaviour {
 public:
  std::vector<bool> backDown;
  std::vector<std::vector<Touch>> touches;
  std::vector<Vector3> acceleration;
  void Update() override {
    backDown.push_back(Input::backKeyDown());
    touches.push_back(Input::touches());
    acceleration.push_back(Input::acceleration());
  }
};

// The probe type is registered before a component of it is added. The scene owns the component, so
// the pointer is usable only as long as that scene lives.
struct InputFixture : test::EngineFixture {
  InputFixture() {
    TypeRegistry::add<InputProbe, Behaviour>("InputProbe");
    Scene& s = emptyScene();
    probe = &s.createObject("Probe").addComponent<InputProbe>();
  }
  InputProbe* probe = nullptr;
};

void queue(int finger, TouchPhase phase, glm::vec2 at) {
  Touch t;
  t.fingerId = finger;
  t.phase = phase;
  t.position = at;
  Input::queueTouch(t);
}

// The names are looked up by the number of the phase, so the table must stay in the order of
// TouchPhase. A frame without touches gives an empty string.
std::string phases(const std::vector<Touch>& frame) {
  static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
  std::string out;
  for (const Touch& t : frame)
    out += (out.empty() ? "" : " ") + std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)];
  return out;
}

TEST(Input, TheBackKeyIsDownForExactlyOneFrameEvenWhenPressedTwiceInIt) {
  InputFixture f;
  f.step();
  Input::queueBackKey();
  Input::queueBackKey();
  f.step(3);
  // The first step ran before the presses. Both presses then fall into the second frame, unlike
  // touch events of one finger, which are spread out.
  EXPECT_EQ(f.probe->backDown, (std::vector<bool>{false, true, false, false}));
}

TEST(Input, AHeldTouchGoesFromBeganThroughStationaryAndMovedToEndedAndThenDisappears) {
  InputFixture f;
  queue(1, TouchPhase::Began, {100, 100});
  f.step();
  f.step();  // nothing new: still held
  queue(1, TouchPhase::Moved, {110, 104});
  queue(1, TouchPhase::Moved, {130, 110});  // two moves in one frame add up
  f.step();
  queue(1, TouchPhase::Ended, {130, 110});
  f.step();
  f.step();
  const auto& seen = f.probe->touches;
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(phases(seen[0]), "1:Began");
  EXPECT_EQ(phases(seen[1]), "1:Stationary");
  EXPECT_EQ(seen[1][0].deltaPosition, glm::vec2(0, 0));
  EXPECT_EQ(phases(seen[2]), "1:Moved");
  EXPECT_EQ(seen[2][0].position, glm::vec2(130, 110));
  // Measured from the position of the frame before, (100, 100), to the last queued one, (130,
  // 110). The move to (110, 104) in between is never seen alone.
  EXPECT_EQ(seen[2][0].deltaPosition, glm::vec2(30, 10));
  EXPECT_EQ(phases(seen[3]), "1:Ended");
  EXPECT_EQ(phases(seen[4]), "") << "an ended touch is gone the frame after";
  EXPECT_EQ(Input::getTouch(0).fingerId, 0) << "an index out of range reads a default touch";
}

TEST(Input, EventsOfOneFingerArrivingTogetherAreSpreadOverFramesSoNoneIsLost) {
  InputFixture f;
  queue(1, TouchPhase::Began, {10, 10});
  queue(2, TouchPhase::Began, {50, 50});
  queue(1, TouchPhase::Ended, {10, 10});
  queue(1, TouchPhase::Began, {20, 20});  // a quick second tap of the same finger
  queue(2, TouchPhase::Canceled, {50, 50});
  queue(3, TouchPhase::Ended, {0, 0});  // never went down: nothing to end
  f.step(4);
  const auto& seen = f.probe->touches;
  // Finger 1 has three events waiting and so needs three frames, while finger 2 goes through its
  // two alongside. The event of finger 3 shows up in no frame.
  EXPECT_EQ(phases(seen[0]), "1:Began 2:Began");
  EXPECT_EQ(phases(seen[1]), "1:Ended 2:Canceled");
  EXPECT_EQ(phases(seen[2]), "1:Began");
  EXPECT_EQ(seen[2][0].position, glm::vec2(20, 20));
  EXPECT_EQ(phases(seen[3]), "1:Stationary");
}

TEST(Input, ATouchDownForAFingerThatIsStillDownCancelsTheOldTouchFirst) {
  InputFixture f;
  queue(7, TouchPhase::Began, {10, 10});
  f.step();
  queue(7, TouchPhase::Began, {300, 300});
  f.step(2);
  const auto& seen = f.probe->touches;
  // One queued press takes two frames here, the cancel and then the new press, which is why the
  // test steps twice after it.
  EXPECT_EQ(phases(seen[1]), "7:Canceled");
  EXPECT_EQ(phases(seen[2]), "7:Began");
  EXPECT_EQ(seen[2][0].position, glm::vec2(300, 300));
}

TEST(Input, AccelerationAndScreenSizeIgnoreValuesThatAreNotNumbers) {
  InputFixture f;
  Input::setAcceleration({0, -1, 0.5f});
  f.step();
  // One component that is not a number discards the whole vector, so the earlier sample stays in
  // force.
  Input::setAcceleration({std::nanf(""), 0, 0});
  Input::setScreenSize(0, 720);
  Input::setScreenSize(1920, -1);
  f.step();
  EXPECT_EQ(f.probe->acceleration.back(), Vector3(0, -1, 0.5f));
  // Each refused call had one usable side. The 1920 is not taken either: a size is accepted or
  // refused as a pair.
  EXPECT_EQ(Input::screenSize(), glm::vec2(1280, 720));
}

}  // namespace
}  // namespace tri
