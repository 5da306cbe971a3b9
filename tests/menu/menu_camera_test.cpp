#include <gtest/gtest.h>

#include "menu/MainMenu2.h"
#include "menu/MenuFixture.h"
#include "platform/present/Camera.h"
#include "platform/present/Input.h"

namespace tri::test {
namespace {

class MenuCamera : public MenuTest {
 public:
  void SetUp() override {
    MenuTest::SetUp();
    store("AlreadyRated", 1);
    arrive();
  }
  MainMenu2& cam() { return *f.scene().findFirst<MainMenu2>(); }
  float& fov() { return Camera::main()->fieldOfView; }

  // One frame with finger `id` at x (a move once it is down).
  void finger(int id, float x, TouchPhase phase = TouchPhase::Moved) {
    Touch t;
    t.fingerId = id;
    t.position = {x, 300};
    t.phase = phase;
    Input::queueTouch(t);
  }
  // Presses finger 0 at 600 and then drags it by `perFrame` pixels every frame for `frames` frames.
  void drag(float perFrame, int frames) {
    float x = 600;
    finger(0, x, TouchPhase::Began);
    f.step();
    for (int i = 0; i < frames; ++i) {
      x += perFrame;
      finger(0, x);
      f.step();
    }
  }
};

TEST_F(MenuCamera, LeftAloneItSettlesAtASlowDriftAndTheNormalZoom) {
  fov() = 45;
  f.step(900);
  EXPECT_NEAR(cam().rate(), 5 * 0.02f, 1e-4f);
  EXPECT_NEAR(fov(), 60, 0.01f);
}

// A drag of 100 pixels in one frame counts as 2, so the rate heads for 2 x cameraRotateSpeed in
// the drag's direction, and the zoom for 50.
TEST_F(MenuCamera, AFastDragDrivesTheRateTowardTenDegreesPerFrameAndZoomsIn) {
  for (float perFrame : {100.0f, -100.0f}) {
    SCOPED_TRACE(perFrame);
    drag(perFrame, 600);
    EXPECT_NEAR(cam().rate(), perFrame > 0 ? 10 : -10, 0.01f);
    EXPECT_NEAR(fov(), 50, 0.01f);
    finger(0, 0, TouchPhase::Ended);
    f.step(900);
  }
}

TEST_F(MenuCamera, AFingerHeldStillKeepsTheRateAndTheZoom) {
  drag(100, 30);
  const float rate = cam().rate();
  const float zoom = fov();
  f.step(60);  // the finger stays down without moving
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(cam().rate(), rate);
  EXPECT_EQ(fov(), zoom);
}

TEST_F(MenuCamera, AZoomAboveSixtyIsCutToSixtyWhenADragBeginsThenEasesIn) {
  fov() = 75;
  drag(1, 1);
  EXPECT_NEAR(fov(), 60 - 10.0f / 60, 1e-4f);
}

TEST_F(MenuCamera, TwoFingersCountAsNoTouch) {
  drag(100, 120);
  finger(1, 900, TouchPhase::Began);
  f.step(900);
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_NEAR(cam().rate(), 0.1f, 1e-4f);
  EXPECT_NEAR(fov(), 60, 0.01f);
}

// A positive rate moves the camera toward its own left round the model, still facing it.
TEST_F(MenuCamera, APositiveRateCirclesToTheCamerasLeftFacingTheModel) {
  Transform& t = cam().transform();
  const Vector3 root = cam().vehicleRoot->position();
  const Vector3 before = t.position();
  const Vector3 right = t.right();
  drag(100, 60);
  const Vector3 moved = t.position() - before;
  EXPECT_LT(glm::dot(moved, right), -0.1f);
  EXPECT_NEAR(glm::length(glm::vec2(t.position().x - root.x, t.position().z - root.z)),
              glm::length(glm::vec2(before.x - root.x, before.z - root.z)), 1e-3f);
  Vector3 toRoot = root - t.position();
  Vector3 ahead = t.forward();
  toRoot.y = 0;
  ahead.y = 0;
  EXPECT_GT(glm::dot(glm::normalize(toRoot), glm::normalize(ahead)), 0.9999f);
}

}  // namespace
}  // namespace tri::test
