/*
 * Drives the engine frame by frame to check how updates, fixed steps and delayed calls follow game
 * time. Ticker counts its FixedUpdate and Update calls, and most of its operations append their
 * name to g_calls, so a test can read both how often and in what order things ran. That list is
 * global and outlives each test, so SetUp clears it and registers the component type first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {
std::vector<std::string> g_calls;

class Ticker : public Behaviour {
 public:
  int fixedSteps = 0;
  int updates = 0;
  // The names given here are the ones the tests pass to invoke() and invokeOperation(). Set is
  // registered as well, but its int parameter makes it the case a delayed call must refuse.
  static void describe(Describe<Ticker>& d) {
    d.call("A", &Ticker::A).call("B", &Ticker::B).call("C", &Ticker::C).call("Again", &Ticker::Again);
    d.call("Set", &Ticker::Set);
  }
  void FixedUpdate() override { ++fixedSteps; }
  void Update() override { ++updates; }
  void A() { g_calls.push_back("A"); }
  void B() { g_calls.push_back("B"); }
  void C() { g_calls.push_back("C"); }
  void Again() {
    g_calls.push_back("Again");
    invoke("Again", 0);
  }
  void Set(int) {}
};

class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::add<Ticker, Behaviour>("TestTicker");
    g_calls.clear();
  }
  Ticker& ticker() { return f.emptyScene().createObject("T").addComponent<Ticker>(); }
  test::EngineFixture f;
};
}  // namespace

TEST_F(Loop, FixedStepsFollowGameTimeWithAnAccumulatorAndACap) {
  Ticker& t = ticker();
  // The expected 50 steps in one second mean a fixed step of 0.02 s, so some of the 60 frames run
  // no step.
  f.step(60, 1.0f / 60.0f);  // one second of frames
  EXPECT_EQ(t.fixedSteps, 50);
  EXPECT_EQ(t.updates, 60);
  EXPECT_NEAR(Time::time(), 1.0f, 1e-4f);

  t.fixedSteps = 0;
  f.step(1, 1.0f);  // a one-second hitch runs at most the cap, then drops the backlog
  EXPECT_EQ(t.fixedSteps, f.engine().options().maxFixedStepsPerFrame);
  t.fixedSteps = 0;
  // This frame is worth one step; backlog kept from the hitch would show up as extra ones.
  f.step(1, 0.02f);
  EXPECT_EQ(t.fixedSteps, 1);
}

TEST_F(Loop, TimeScaleZeroRunsFramesButNoPhysicsStepOrDelayedCall) {
  Ticker& t = ticker();
  f.step();
  // Due 0.1 s of game time from now: the 120 frames at scale 0 bring it no closer, and the 7
  // frames after the scale returns to 1 do.
  t.invoke("A", 0.1f);
  Time::setTimeScale(0);
  t.fixedSteps = t.updates = 0;
  f.step(120);
  EXPECT_EQ(t.fixedSteps, 0);
  EXPECT_EQ(t.updates, 120);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_TRUE(g_calls.empty());
  Time::setTimeScale(-1);  // refused
  // NaN compares false with everything, so a plain "below zero" check would let it through.
  Time::setTimeScale(std::nanf(""));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  Time::setTimeScale(1);
  f.step(7);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A"}));
  EXPECT_GT(t.fixedSteps, 0);
}

TEST_F(Loop, DelayedCallsRunByDueTimeThenSchedulingOrder) {
  Ticker& t = ticker();
  f.step();
  t.invoke("A", 0.5f);
  // Scheduled second but due first, so it leads; A and C tie at 0.5 s and keep the order they were
  // scheduled in.
  t.invoke("B", 0.2f);
  t.invoke("C", 0.5f);
  f.step(60);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"B", "A", "C"}));

  // A call that schedules itself with no delay runs once per frame, not forever within one.
  g_calls.clear();
  t.invoke("Again", 0);
  f.step(3);
  EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(Loop, DelayedCallsSurviveDisablingButNotDestructionAndUnknownNamesAreErrors) {
  Ticker& t = ticker();
  f.step();
  t.invoke("A", 0.1f);
  t.setEnabled(false);
  t.gameObject().setActive(false);
  f.step(10);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A"}));

  g_calls.clear();
  t.gameObject().setActive(true);
  t.invoke("B", 0.1f);
  f.scene().destroy(t.gameObject());
  f.step(10);
  EXPECT_TRUE(g_calls.empty());

  LogCapture log;
  Ticker& t2 = f.scene().createObject("T2").addComponent<Ticker>();
  t2.invoke("Nope", 1);
  // Refused when scheduled, like the unknown name above: each logs an error and neither stays
  // pending.
  t2.invoke("Set", 1);  // takes an argument
  EXPECT_EQ(log.errors(), 2) << log.dump();
  EXPECT_EQ(f.scene().pendingDelayedCalls(), 0u);
}

TEST_F(Loop, OperationsCalledByNameCheckTheirArgument) {
  Ticker& t = ticker();
  std::string error;
  EXPECT_TRUE(invokeOperation(t, "A", CallArg{}, &error));
  EXPECT_FALSE(invokeOperation(t, "A", CallArg::ofBool(true), &error));
  EXPECT_NE(error.find("takes no argument"), std::string::npos) << error;
  EXPECT_FALSE(invokeOperation(t, "Missing", CallArg{}, &error));
  EXPECT_TRUE(invokeOperation(t, "Set", CallArg::ofInt(3), &error));
  EXPECT_FALSE(invokeOperation(t, "Set", CallArg::ofFloat(3.5f), &error));
}
