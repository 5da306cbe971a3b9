/*
 * Drives a car along waypoints for set times and compares its position with the distance its speed
 * allows. The fixture builds a square loop of 40 m and a car that does 5 m/s, so one round takes 8
 * s. On that base the tests pause, resume, freeze time, remove a waypoint or end the path, and the
 * last one does without a usable path.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/readymade/PathMover.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// A car at the origin with a square road of 10 m sides: (0,0,10), (10,0,10), (10,0,0), (0,0,0).
class PathMoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& s = f.emptyScene();
    const Vector3 corners[] = {{0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {0, 0, 0}};
    // The order of creation is the order of the route: the car starts on the last corner and heads
    // for the first.
    for (const Vector3& c : corners) {
      GameObject& wp = s.createObject("Waypoint");
      wp.transform().setPosition(c);
      waypoints.push_back(&wp);
    }
    car = &s.createObject("Car");
    mover = &car->addComponent<PathMover>();
    mover->speed = 5;
    for (GameObject* w : waypoints) mover->waypoints.emplace_back(&w->transform());
  }
  Vector3 pos() const { return car->transform().position(); }

  test::EngineFixture f;
  std::vector<GameObject*> waypoints;
  GameObject* car = nullptr;
  PathMover* mover = nullptr;
};

void expectNear(const Vector3& a, const Vector3& b, float tol = 0.05f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST_F(PathMoverTest, DrivesAlongTheWaypointsAtItsSpeedAndFacesItsWay) {
  f.stepSeconds(1);
  expectNear(pos(), {0, 0, 5});
  f.stepSeconds(2);  // 15 m: round the first corner
  expectNear(pos(), {5, 0, 10});
  EXPECT_NEAR(car->transform().forward().x, 1, 1e-3);
  // The index names the waypoint ahead, (10, 0, 10), and not the one just passed.
  EXPECT_EQ(mover->currentWaypoint(), 1);
  f.stepSeconds(5);  // 40 m: the whole square, back at the start
  expectNear(pos(), {0, 0, 0});
}

TEST_F(PathMoverTest, PauseWithoutTimeLimitHoldsUntilResume) {
  f.stepSeconds(1);
  mover->pause();
  Vector3 held = pos();
  // Two minutes, so that a hidden time limit on the pause would have a chance to show.
  f.stepSeconds(120);
  EXPECT_TRUE(mover->isPaused());
  expectNear(pos(), held, 1e-5f);
  mover->resume();
  f.stepSeconds(1);
  // 5 m before the pause and 5 m after it reach the first corner, so the time spent paused adds no
  // distance.
  expectNear(pos(), {0, 0, 10});
}

TEST_F(PathMoverTest, ATimedPauseEndsByItselfAndResumeEndsItEarlier) {
  mover->pauseFor(2);
  f.stepSeconds(1.5f);
  expectNear(pos(), {0, 0, 0}, 1e-5f);
  f.stepSeconds(1.5f);
  EXPECT_FALSE(mover->isPaused());
  // About one second of driving is left after the 2 s pause, some 5 m. The low bound leaves room
  // for how steps fall around its end.
  EXPECT_GT(pos().z, 2);

  mover->pauseFor(100);
  mover->resume();
  Vector3 before = pos();
  f.step();
  EXPECT_GT(pos().z, before.z);
}

TEST_F(PathMoverTest, ByNameThePauseAndResumeOperationsWork) {
  std::string error;
  ASSERT_TRUE(invokeOperation(*mover, "pause", CallArg::none(), &error)) << error;
  f.stepSeconds(1);
  expectNear(pos(), {0, 0, 0}, 1e-5f);
  ASSERT_TRUE(invokeOperation(*mover, "resume", CallArg::none(), &error)) << error;
  f.stepSeconds(1);
  expectNear(pos(), {0, 0, 5});
}

TEST_F(PathMoverTest, StandsStillWhileGameTimeIsFrozen) {
  Time::setTimeScale(0);
  // A mover that ignored the time scale would be 15 m along by now.
  f.stepSeconds(3);
  expectNear(pos(), {0, 0, 0}, 1e-5f);
  Time::setTimeScale(1);
}

TEST_F(PathMoverTest, ARemovedWaypointIsSkipped) {
  f.scene().destroy(*waypoints[1]);
  f.step();
  f.stepSeconds(3);  // to (0,0,10) and on toward (10,0,0) directly
  // After 10 m to the first corner, about 5 m remain along the diagonal, which ends near (3.5, 0,
  // 6.5). Still heading for the removed corner, the car would have kept z at 10.
  EXPECT_GT(pos().x, 2);
  EXPECT_LT(pos().z, 10);
}

TEST_F(PathMoverTest, AOncePathStopsAtItsLastWaypoint) {
  mover->loopType = PathLoop::Once;
  // The path is done after 8 s. A looping car would have covered 100 m and stand on the opposite
  // corner, (10, 0, 10).
  f.stepSeconds(20);
  expectNear(pos(), {0, 0, 0});
  EXPECT_TRUE(mover->finished());
}

TEST(PathMoverEmpty, WithoutWaypointsOrWithAllGoneItStaysPut) {
  test::EngineFixture f;
  Scene& s = f.emptyScene();
  GameObject& wp = s.createObject("Only");
  wp.transform().setPosition({5, 0, 0});
  GameObject& car = s.createObject("Car");
  auto& mover = car.addComponent<PathMover>();
  mover.waypoints.emplace_back(&wp.transform());
  // The leg between the two entries has no length, so a mover that carries leftover distance to
  // the next leg could never use it up here.
  mover.waypoints.emplace_back(&wp.transform());
  f.stepSeconds(3);
  EXPECT_NEAR(car.transform().position().x, 5, 1e-4);  // both waypoints on one spot: parks there
  s.destroy(wp);
  f.stepSeconds(1);
  EXPECT_NEAR(car.transform().position().x, 5, 1e-4);
}
