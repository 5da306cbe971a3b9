#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/Collider.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// A 40 x 40 walkable floor with its top at y = 0 (x and z in [-20, 20]), plus whatever else.
std::string sceneWith(const std::string& extra) {
  return R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [ {"type": "BoxCollider", "size": [40, 1, 40], "walkable": true} ]})" +
         (extra.empty() ? std::string() : ",\n" + extra) + "]}";
}

// A wall across the middle: x in [-10, 10], z in [-0.5, 0.5], 2 m high.
const char* kWall = R"({"name": "Wall", "position": [0, 1, 0],
     "components": [ {"type": "BoxCollider", "size": [20, 2, 1]} ]})";

// The agent tests run twice: agents in the crowd (with avoidance) and agents that follow their
// path alone (without); both must keep every promise of the agent's interface.
bool g_avoidance = true;

std::string agentAt(const std::string& position, const std::string& fields = "") {
  std::string all = g_avoidance ? fields : (fields.empty() ? "" : fields + ", ") + R"("avoidance": false)";
  return R"({"name": "Enemy", "position": )" + position + R"(, "components": [ {"type": "NavMeshAgent")" +
         (all.empty() ? "" : ", " + all) + "} ]}";
}

class NavMeshAgents : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { g_avoidance = GetParam(); }
  void TearDown() override { g_avoidance = true; }
};

NavMeshAgent& agentIn(Scene& s) { return *s.findObject("Enemy")->getComponent<NavMeshAgent>(); }

float flatDistance(const Vector3& a, const Vector3& b) { return glm::length(Vector3(a.x - b.x, 0, a.z - b.z)); }

bool insideWall(const Vector3& p, float margin) { return std::abs(p.x) < 10 + margin && std::abs(p.z) < 0.5f + margin; }

// A goal named "Target" and `count` agents with avoidance in rows of `columns`, the first at (x0, z0),
// `dx` apart along x and `dz` along z.
std::string hordeWith(float targetZ, int count, int columns, float x0, float dx, float z0, float dz, float speed,
                      float radius) {
  std::string objects = R"({"name": "Target", "position": [0, 0, )" + std::to_string(targetZ) + "]}";
  for (int i = 0; i < count; ++i)
    objects += R"(, {"name": "Agent", "position": [)" + std::to_string(x0 + dx * static_cast<float>(i % columns)) +
               ", 0, " + std::to_string(z0 + dz * static_cast<float>(i / columns)) +
               R"(], "components": [ {"type": "NavMeshAgent", "speed": )" + std::to_string(speed) +
               R"(, "acceleration": 12, "radius": )" + std::to_string(radius) + R"(, "avoidance": true} ]})";
  return objects;
}

// A horde larger than the crowd steps every frame for: each agent steps every other frame, half the
// horde on one frame and half on the next, and goes on along its velocity in between. Each still moves smoothly every frame (no halt and double
// step), and the horde keeps as far apart and gets as close to its goal as one stepped every frame.
TEST(NavMeshAgentsWithAvoidance, AHordeSteppedEveryOtherFrameMovesSmoothlyAndKeepsApart) {
  struct Run {
    int steps = 0, stutters = 0;
    float spacing = 0;     // mean distance to the nearest other agent, gathered round the point
    float nearTarget = 0;  // mean distance to the point, gathered
  };
  auto run = [](int everyFrameCrowd) {
    test::EngineFixture f({"Test"}, R"({"navigation": {"everyFrameCrowd": )" + std::to_string(everyFrameCrowd) + "}}");
    Scene& s = f.loadText(sceneWith(hordeWith(12, 80, 16, -15, 2.0f, -18, 1.5f, 4, 0.5f)));
    const Vector3 target = s.findObject("Target")->transform().position();
    std::vector<NavMeshAgent*> agents = s.findAll<NavMeshAgent>();
    EXPECT_EQ(agents.size(), 80u);
    std::vector<Vector3> last(agents.size());
    std::vector<float> lastStep(agents.size(), 0);
    Run r;
    int samples = 0;
    for (int frame = 0; frame < 60 * 16; ++frame) {
      for (NavMeshAgent* a : agents) a->setDestination(target);
      f.step();
      for (std::size_t i = 0; i < agents.size(); ++i) {
        const Vector3 p = agents[i]->transform().position();
        const float step = flatDistance(p, last[i]);
        // Cruising, before the horde bunches up: each frame carries an agent about as far as the last.
        if (frame > 60 && frame < 60 * 3 && lastStep[i] > 0.04f) {
          ++r.steps;
          if (step < 0.5f * lastStep[i] || step > 2.0f * lastStep[i]) ++r.stutters;
        }
        last[i] = p;
        lastStep[i] = step;
        if (frame < 60 * 12 || frame % 30 != 0) continue;
        float nearest = 1e9f;
        for (std::size_t j = 0; j < agents.size(); ++j)
          if (j != i) nearest = std::min(nearest, flatDistance(p, agents[j]->transform().position()));
        r.spacing += nearest;
        r.nearTarget += flatDistance(p, target);
        ++samples;
      }
    }
    r.spacing /= static_cast<float>(samples);
    r.nearTarget /= static_cast<float>(samples);
    return r;
  };
  const Run everyFrame = run(1000);
  const Run halved = run(64);
  EXPECT_GT(halved.steps, 80 * 60);
  EXPECT_LE(halved.stutters, halved.steps / 100) << halved.stutters << " of " << halved.steps << " frames halted or jumped";
  EXPECT_EQ(everyFrame.stutters, 0);
  EXPECT_GT(halved.spacing, 0.9f * everyFrame.spacing) << "stepping every other frame let the horde bunch up";
  EXPECT_LT(halved.nearTarget, 1.1f * everyFrame.nearTarget + 0.2f) << "stepping every other frame kept the horde back";
  EXPECT_GT(everyFrame.spacing, 0.8f) << "agents of radius 0.5 keep about a body's width apart";
}

// A horde that grows past the crowd's every-frame size, or shrinks below it, changes between
// stepping all of itself every frame and half of itself each frame; no agent halts or jumps for a
// frame at the change.
TEST(NavMeshAgentsWithAvoidance, AHordeCrossingTheEveryFrameSizeKeepsMovingEvenly) {
  struct Case {
    const char* name;
    bool grows;
  };
  for (const Case c : {Case{"grows", true}, Case{"shrinks", false}}) {
    SCOPED_TRACE(c.name);
    test::EngineFixture f({"Test"}, R"({"navigation": {"everyFrameCrowd": 64}})");
    Scene& s = f.loadText(sceneWith(hordeWith(18, 72, 12, -17, 2.5f, -5, -2.5f, 3, 0.4f)));
    const Vector3 target = s.findObject("Target")->transform().position();
    std::vector<NavMeshAgent*> agents = s.findAll<NavMeshAgent>();
    ASSERT_EQ(agents.size(), 72u);
    // The last rows, at the back, come or go at the change: 56 agents on one side of 64, 72 on the other.
    const std::size_t steady = 56;
    if (c.grows)
      for (std::size_t i = steady; i < agents.size(); ++i) agents[i]->gameObject().setActive(false);
    std::vector<Vector3> last(steady);
    std::vector<float> lastStep(steady, 0);
    int steps = 0, stutters = 0;
    for (int frame = 0; frame < 150; ++frame) {
      if (frame == 90)
        for (std::size_t i = steady; i < agents.size(); ++i) agents[i]->gameObject().setActive(c.grows);
      for (NavMeshAgent* a : agents)
        if (a->gameObject().activeInHierarchy()) a->setDestination(target);
      f.step();
      for (std::size_t i = 0; i < steady; ++i) {
        const Vector3 p = agents[i]->transform().position();
        const float step = flatDistance(p, last[i]);
        if (frame > 60 && lastStep[i] > 0.03f) {
          ++steps;
          if (step < 0.6f * lastStep[i] || step > 1.6f * lastStep[i]) ++stutters;
        }
        last[i] = p;
        lastStep[i] = step;
      }
    }
    EXPECT_GT(steps, static_cast<int>(steady) * 80);
    EXPECT_EQ(stutters, 0) << stutters << " of " << steps << " frames halted or jumped";
  }
}

// A large crowd's agents far from their goal step less often than the near ones and go on along
// their velocities in between: every frame still carries each one forward by about its speed's
// worth (never back, never a halt), and the horde covers as much ground as one stepped every frame.
TEST(NavMeshAgentsWithAvoidance, AHordeFarFromItsGoalKeepsItsPace) {
  struct Run {
    int steps = 0, uneven = 0;
    float covered = 0;  // mean ground gained toward the goal
  };
  auto run = [](int everyFrameCrowd) {
    test::EngineFixture f({"Test"}, R"({"navigation": {"everyFrameCrowd": )" + std::to_string(everyFrameCrowd) + "}}");
    Scene& s = f.loadText(sceneWith(hordeWith(19, 72, 12, -16.5f, 3.0f, -19, 1.5f, 3, 0.4f)));
    const Vector3 target = s.findObject("Target")->transform().position();
    std::vector<NavMeshAgent*> agents = s.findAll<NavMeshAgent>();
    EXPECT_EQ(agents.size(), 72u);
    std::vector<Vector3> start(agents.size()), last(agents.size());
    Run r;
    // 2.5 s: up to 7.5 m of the 28 m and more between each agent and the goal, all of it far.
    for (int frame = 0; frame < 150; ++frame) {
      for (NavMeshAgent* a : agents) a->setDestination(target);
      f.step();
      for (std::size_t i = 0; i < agents.size(); ++i) {
        const Vector3 p = agents[i]->transform().position();
        if (frame == 30) start[i] = p;
        if (frame > 30) {
          // The ground gained toward the goal this frame, against 3 m/s at 60 frames a second.
          const float gained = flatDistance(last[i], target) - flatDistance(p, target);
          ++r.steps;
          if (gained < 0.5f * 0.05f || gained > 1.6f * 0.05f) ++r.uneven;
        }
        last[i] = p;
      }
    }
    for (std::size_t i = 0; i < agents.size(); ++i)
      r.covered += flatDistance(start[i], target) - flatDistance(last[i], target);
    r.covered /= static_cast<float>(agents.size());
    return r;
  };
  const Run everyFrame = run(1000);
  const Run halved = run(64);
  EXPECT_EQ(everyFrame.uneven, 0);
  EXPECT_LE(halved.uneven, halved.steps / 200) << halved.uneven << " of " << halved.steps << " frames stood, went back or jumped";
  EXPECT_GT(halved.covered, 0.95f * everyFrame.covered) << "the far agents fell behind";
  EXPECT_GT(everyFrame.covered, 5.0f);
}

}  // namespace

TEST_P(NavMeshAgents, ChaseAMovingTargetAroundAnObstacleAtTheirSpeed) {
  test::EngineFixture f;
  Scene& s =
      f.loadText(sceneWith(std::string(kWall) + ",\n" + agentAt("[0, 0, -8]", R"("speed": 4, "acceleration": 10)") +
                           R"(, {"name": "Target", "position": [-5, 0, 8]})"));
  NavMeshAgent& agent = agentIn(s);
  Transform& target = s.findObject("Target")->transform();
  ASSERT_TRUE(s.system<NavigationWorld>().hasMesh()) << s.system<NavigationWorld>().buildError();
  ASSERT_TRUE(agent.isOnNavMesh());

  float fastest = 0;
  int moving = 0, facing = 0;
  for (int frame = 0; frame < 60 * 14; ++frame) {
    target.setPosition(target.position() + Vector3(1.0f / 60.0f, 0, 0));  // 1 m/s along +x
    agent.setDestination(target.position());
    f.step();
    const Vector3 p = agent.transform().position();
    ASSERT_FALSE(insideWall(p, 0.1f)) << "frame " << frame << " at " << p.x << ", " << p.z;
    const Vector3 v = agent.velocity();
    fastest = std::max(fastest, glm::length(v));
    if (glm::length(v) > 3.0f) {
      ++moving;
      if (glm::dot(agent.transform().forward(), glm::normalize(v)) > 0.9f) ++facing;
    }
  }
  EXPECT_LT(flatDistance(agent.transform().position(), target.position()), 1.5f);
  EXPECT_NEAR(agent.transform().position().y, 0.0f, 0.05f) << "the agent stands on the floor";
  EXPECT_LE(fastest, 4.0f * 1.02f) << "never faster than its speed";
  EXPECT_GE(fastest, 4.0f * 0.95f) << "reaches its speed on the straight";
  EXPECT_GT(facing, moving * 8 / 10) << "turns its object toward where it is going";
}

TEST_P(NavMeshAgents, DestinationOffTheMeshLeadsToTheNearestReachablePoint) {
  // A separate island 7 m off the floor's +x edge: visible on the mesh but not reachable.
  const std::string island = R"({"name": "Island", "position": [30, -0.5, 0],
     "components": [ {"type": "BoxCollider", "size": [6, 1, 6], "walkable": true} ]})";
  struct Case {
    const char* what;
    Vector3 destination, expected;
    float tolerance;
  } cases[] = {
      {"above the floor", {5, 10, 5}, {5, 0, 5}, 0.4f},
      {"beyond the floor's far edge", {0, 0, 60}, {0, 0, 19}, 0.8f},
      {"on the unreachable island", {30, 0, 0}, {19, 0, 0}, 0.8f},
      // However far off (the search is bounded by the mesh, not by the distance), the same edge.
      {"ten kilometres beyond the far edge", {0, 0, 1e4f}, {0, 0, 19}, 0.8f},
      {"at the far end of a float, past the island", {1e30f, 0, 0}, {19, 0, 0}, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::EngineFixture f;
    Scene& s = f.loadText(sceneWith(island + ",\n" + agentAt("[0, 0, 0]")));
    NavMeshAgent& agent = agentIn(s);
    agent.setDestination(c.destination);
    f.stepSeconds(10);
    const Vector3 p = agent.transform().position();
    EXPECT_LT(glm::length(p - c.expected), c.tolerance) << p.x << ", " << p.y << ", " << p.z;
    EXPECT_LT(glm::length(agent.velocity()), 0.2f);
    EXPECT_LT(agent.remainingDistance(), 0.5f) << "the path ends where the agent stands";
  }
}

TEST_P(NavMeshAgents, AgentPlacedOffTheMeshSnapsWhenNearAndOtherwiseWaitsWithoutMoving) {
  struct Case {
    const char* position;
    bool onMesh;
    Vector3 expected;
  } cases[] = {
      {"[20.8, 0, 0]", true, {19, 0, 0}},   // just past the edge
      {"[3, 1.5, 3]", true, {3, 0, 3}},     // hovering above the floor
      {"[60, 0, 60]", false, {60, 0, 60}},  // nowhere near
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    test::EngineFixture f;
    LogCapture log;
    Scene& s = f.loadText(sceneWith(agentAt(c.position)));
    NavMeshAgent& agent = agentIn(s);
    EXPECT_EQ(agent.isOnNavMesh(), c.onMesh);
    EXPECT_LT(glm::length(agent.transform().position() - c.expected), 0.7f);
    EXPECT_EQ(log.countContaining("agent is not on the navigation mesh"), c.onMesh ? 0 : 1) << log.dump();

    agent.setDestination({-5, 0, -5});
    f.step(30);
    if (c.onMesh) {
      EXPECT_GT(glm::length(agent.velocity()), 0.5f);
      continue;
    }
    EXPECT_EQ(agent.transform().position(), c.expected) << "an agent off the mesh stays put";
    EXPECT_EQ(agent.velocity(), Vector3(0));
    EXPECT_TRUE(std::isinf(agent.remainingDistance()));
    EXPECT_EQ(log.countContaining("agent is not on the navigation mesh"), 1) << "warned once, not every frame";

    EXPECT_FALSE(agent.warp({100, 0, 100})) << "a warp nowhere near the mesh is refused";
    EXPECT_TRUE(agent.warp({1, 0, 1}));
    EXPECT_TRUE(agent.isOnNavMesh());
    f.stepSeconds(4);
    EXPECT_LT(flatDistance(agent.transform().position(), {-5, 0, -5}), 0.5f) << "keeps its destination across the warp";
  }
}

TEST_P(NavMeshAgents, TeleportingTheObjectMovesTheAgentAndOffTheMeshTakesItOff) {
  test::EngineFixture f;
  Scene& s = f.loadText(sceneWith(agentAt("[-15, 0, -15]")));
  NavMeshAgent& agent = agentIn(s);
  agent.setDestination({15, 0, -15});
  f.step(30);
  const Vector3 pushed = agent.transform().position() + Vector3(0, 0, 0.6f);
  agent.transform().setPosition(pushed);  // a short push slides the agent along with its path
  f.step();
  EXPECT_LT(flatDistance(agent.transform().position(), pushed), 0.2f);
  EXPECT_GT(glm::length(agent.velocity()), 3.0f) << "keeps going";
  agent.transform().setPosition({0, 0, 10});
  f.step();
  EXPECT_LT(flatDistance(agent.transform().position(), {0, 0, 10}), 0.3f) << "continues from where it was put";
  f.stepSeconds(10);
  EXPECT_LT(flatDistance(agent.transform().position(), {15, 0, -15}), 0.5f);

  LogCapture log;
  agent.transform().setPosition({80, 0, 0});
  f.step(5);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_EQ(agent.transform().position(), Vector3(80, 0, 0));
  EXPECT_EQ(log.countContaining("agent is not on the navigation mesh"), 1);
  agent.transform().setPosition({0, 0, 0});
  f.step();
  EXPECT_TRUE(agent.isOnNavMesh());
}

TEST_P(NavMeshAgents, RemainingDistanceFollowsThePathCornersAroundTheWall) {
  test::EngineFixture f;
  Scene& s = f.loadText(sceneWith(std::string(kWall) + ",\n" + agentAt("[0, 0, -8]")));
  NavMeshAgent& agent = agentIn(s);
  EXPECT_EQ(agent.remainingDistance(), 0.0f) << "no destination";
  agent.setDestination({0, 0, 8});
  f.step();
  // Around either end of the wall, keeping the agent's radius: corners near (+-10.5, +-1).
  const float aroundTheWall = 2 * std::sqrt(10.5f * 10.5f + 7.0f * 7.0f) + 2.0f;
  const float start = agent.remainingDistance();
  EXPECT_NEAR(start, aroundTheWall, 1.5f) << "the straight line would be 16";

  Vector3 last = agent.transform().position();
  float travelled = 0;
  for (int i = 0; i < 120; ++i) {
    f.step();
    travelled += glm::length(agent.transform().position() - last);
    last = agent.transform().position();
  }
  EXPECT_NEAR(agent.remainingDistance() + travelled, start, 1.0f);

  f.stepSeconds(10);
  EXPECT_LT(agent.remainingDistance(), 0.2f);
  EXPECT_LT(flatDistance(agent.transform().position(), {0, 0, 8}), 0.3f);
}

TEST_P(NavMeshAgents, StoppingDistanceBrakesBeforeTheDestination) {
  test::EngineFixture f;
  Scene& s = f.loadText(sceneWith(agentAt("[0, 0, -10]", R"("stoppingDistance": 3)")));
  NavMeshAgent& agent = agentIn(s);
  agent.setDestination({0, 0, 10});
  f.stepSeconds(10);
  EXPECT_LT(glm::length(agent.velocity()), 0.1f);
  EXPECT_LE(agent.remainingDistance(), 3.05f);
  EXPECT_GT(agent.remainingDistance(), 1.5f) << "stopped short, not at the destination";
}

TEST_P(NavMeshAgents, NothingMovesWhilePausedStoppedOrAtSpeedZero) {
  // Built in code: the mesh comes from the colliders when the first agent needs it.
  test::EngineFixture f;
  Scene& s = f.emptyScene();
  auto& ground = s.createObject("Ground").addComponent<BoxCollider>();
  ground.size = {40, 1, 40};
  ground.walkable = true;
  ground.transform().setPosition({0, -0.5f, 0});
  GameObject& enemy = s.createObject("Enemy");
  enemy.transform().setPosition({-10, 0, 0});
  NavMeshAgent& agent = enemy.addComponent<NavMeshAgent>();
  agent.avoidance = GetParam();
  agent.setDestination({10, 0, 0});
  f.step(30);
  ASSERT_TRUE(agent.isOnNavMesh()) << s.system<NavigationWorld>().buildError();
  ASSERT_GT(agent.transform().position().x, -9.9f) << "moving before the pause";

  Time::setTimeScale(0);
  Vector3 before = agent.transform().position();
  float remaining = agent.remainingDistance();
  f.step(60);
  EXPECT_EQ(agent.transform().position(), before);
  EXPECT_EQ(agent.remainingDistance(), remaining);
  Time::setTimeScale(1);
  f.step(10);
  EXPECT_GT(agent.transform().position().x, before.x) << "moves on after the pause";

  agent.setStopped(true);
  f.step(60);
  before = agent.transform().position();
  f.step(30);
  EXPECT_LT(glm::length(agent.transform().position() - before), 0.01f) << "a stopped agent stands";
  agent.setStopped(false);

  agent.speed = 0;
  f.step(60);
  before = agent.transform().position();
  f.step(30);
  const Vector3 p = agent.transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_LT(glm::length(p - before), 0.01f) << "speed 0 stands";
  agent.speed = 3.5f;
  f.stepSeconds(8);
  EXPECT_LT(flatDistance(agent.transform().position(), {10, 0, 0}), 0.3f);
}

TEST(NavMeshAgentsWithoutAvoidance, ManyShareTheWayToOneMovingTargetReachItAndRepeatExactly) {
  auto run = [](std::vector<Vector3>& finalPositions) {
    test::EngineFixture f;
    std::string objects = std::string(kWall) + R"(, {"name": "Target", "position": [0, 0, 12]})";
    for (int i = 0; i < 20; ++i)
      objects += R"(, {"name": "Agent", "position": [)" + std::to_string(-18 + 1.8f * i) +
                 R"(, 0, -15], "components": [ {"type": "NavMeshAgent", "avoidance": false, "speed": 5}]})";
    Scene& s = f.loadText(sceneWith(objects));
    Transform& target = s.findObject("Target")->transform();
    std::vector<NavMeshAgent*> agents = s.findAll<NavMeshAgent>();
    for (int frame = 0; frame < 60 * 12; ++frame) {
      target.setPosition(Vector3(8 * std::sin(frame / 120.0f), 0, 12));
      if (frame % 10 == 0)
        for (NavMeshAgent* a : agents) a->setDestination(target.position());
      f.step();
      for (NavMeshAgent* a : agents) ASSERT_FALSE(insideWall(a->transform().position(), 0.1f)) << "frame " << frame;
    }
    for (NavMeshAgent* a : agents) {
      EXPECT_LT(flatDistance(a->transform().position(), target.position()), 2.5f) << a->gameObject().path();
      finalPositions.push_back(a->transform().position());
    }
  };
  std::vector<Vector3> first, second;
  run(first);
  run(second);
  EXPECT_EQ(first, second) << "the same scene and inputs give the same run";
}

TEST(NavMeshAgentsWithoutAvoidance, SwitchingAvoidanceMidwayKeepsTheAgentWhereItIsAndOnItsWay) {
  test::EngineFixture f;
  g_avoidance = true;
  Scene& s = f.loadText(sceneWith(agentAt("[-15, 0, 0]")));
  NavMeshAgent& agent = agentIn(s);
  agent.setDestination({15, 0, 0});
  f.stepSeconds(2);
  for (bool avoidance : {false, true, false}) {
    const Vector3 before = agent.transform().position();
    agent.avoidance = avoidance;
    f.step();
    EXPECT_LT(flatDistance(agent.transform().position(), before), 0.3f);
    f.stepSeconds(1);
    EXPECT_GT(agent.transform().position().x, before.x + 1.5f) << "moves on with avoidance " << avoidance;
  }
  f.stepSeconds(10);
  EXPECT_LT(flatDistance(agent.transform().position(), {15, 0, 0}), 0.3f);
}

// A plateau 2 m up (z from 8 to 16) reached by a ramp rising from the floor at z = 0.
const char* kRampAndPlateau = R"({"name": "Plateau", "position": [0, 1, 12],
     "components": [ {"type": "BoxCollider", "size": [10, 2, 8], "walkable": true} ]},
    {"name": "Ramp", "position": [0, 0.685, 3.563], "rotation": [-14.036, 0, 0],
     "components": [ {"type": "BoxCollider", "size": [6, 0.4, 9.246], "walkable": true} ]})";

// Walkers step inside their polygon without the full slide over the surface; up the ramp, across
// the plateau and down again, over the polygons' edges at 10 m/s, they stand on the surface the
// mesh describes every frame.
TEST(NavMeshAgentsWithoutAvoidance, FollowTheSurfaceHeightUpARampAndAcrossItsEdges) {
  test::EngineFixture f;
  Scene& s = f.loadText(sceneWith(std::string(kRampAndPlateau) + R"(, {"name": "Enemy", "position": [-4, 0, -12],
     "components": [ {"type": "NavMeshAgent", "avoidance": false, "speed": 10, "acceleration": 40}]})"));
  NavigationWorld& nav = s.system<NavigationWorld>();
  NavMeshAgent& agent = agentIn(s);
  ASSERT_TRUE(agent.isOnNavMesh()) << nav.buildError();
  float highest = 0, worst = 0;
  int frames = 0;
  for (const Vector3& goal : {Vector3(3, 2, 14), Vector3(-3, 2, 9), Vector3(4, 0, -10)}) {
    agent.setDestination(goal);
    for (int i = 0; i < 60 * 5; ++i, ++frames) {
      f.step();
      const Vector3 p = agent.transform().position();
      const auto surface = nav.nearestPoint(p, 0.5f);
      ASSERT_TRUE(surface.has_value()) << "frame " << frames << " off the mesh at " << p.x << ", " << p.z;
      worst = std::max(worst, std::abs(p.y - surface->y));
      highest = std::max(highest, p.y);
    }
    EXPECT_LT(flatDistance(agent.transform().position(), goal), 0.3f);
  }
  EXPECT_LT(worst, 0.01f) << "the agent's height strayed from the mesh's surface";
  EXPECT_GT(highest, 1.9f) << "went up onto the plateau";
  EXPECT_LT(agent.transform().position().y, 0.5f) << "and back down to the floor";
}

// A walker keeps its plan while the target moves about; a target that jumps behind it (another
// polygon, the field leading the other way) turns it round at once, and a target that creeps
// about is followed by every agent of a large group within a few frames.
TEST(NavMeshAgentsWithoutAvoidance, FollowATargetThatJumpsOrCreepsToAnotherPlace) {
  // Crates every 4 m: the way across is many polygons long, longer than one plan looks ahead.
  std::string crates;
  for (int i = 0; i < 81; ++i)
    crates += R"(, {"name": "Crate", "position": [)" + std::to_string(-16 + 4 * (i % 9)) + ", 1, " +
              std::to_string(-16 + 4 * (i / 9)) + R"(], "components": [ {"type": "BoxCollider", "size": [1.5, 2, 1.5]} ]})";
  struct Case {
    const char* what;
    std::string objects;
    Vector3 start, target, behind;
  } cases[] = {
      {"round the wall's end, then behind", kWall, {2, 0, -8}, {0, 0, 8}, {-15, 0, -15}},
      {"across a field of crates, then back", crates.substr(2), {-18, 0, -18}, {18, 0, 18}, {-18, 0, -18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::EngineFixture f;
    Scene& s = f.loadText(sceneWith(c.objects + R"(, {"name": "Enemy", "position": [)" + std::to_string(c.start.x) +
                                    ", 0, " + std::to_string(c.start.z) +
                                    R"(], "components": [ {"type": "NavMeshAgent", "avoidance": false, "speed": 4, "acceleration": 12}]})"));
    NavMeshAgent& agent = agentIn(s);
    for (int i = 0; i < 60; ++i) {
      agent.setDestination(c.target + Vector3(0, 0, 0.02f * i));  // the target creeping on
      f.step();
    }
    ASSERT_GT(flatDistance(agent.transform().position(), c.start), 3.0f) << "on its way";
    agent.setDestination(c.behind);
    const float atJump = flatDistance(agent.transform().position(), c.behind);
    float farthest = atJump;
    for (int i = 0; i < 90; ++i) {
      f.step();
      farthest = std::max(farthest, flatDistance(agent.transform().position(), c.behind));
    }
    EXPECT_LT(farthest, atJump + 0.8f) << "walked on toward the old way before turning";
    EXPECT_LT(flatDistance(agent.transform().position(), c.behind), atJump - 2.0f);
    f.stepSeconds(10);
    EXPECT_LT(flatDistance(agent.transform().position(), c.behind), 0.3f);
  }
  {
    SCOPED_TRACE("creeps about, with more agents due to plan again than plan in one frame");
    test::EngineFixture f;
    std::string objects = R"({"name": "Target", "position": [0, 0, 15]})";
    for (int i = 0; i < 120; ++i)
      objects += R"(, {"name": "Agent", "position": [)" + std::to_string(-18 + 3.0f * (i % 12)) + ", 0, " +
                 std::to_string(-18 + 2.0f * (i / 12)) +
                 R"(], "components": [ {"type": "NavMeshAgent", "avoidance": false, "speed": 2}]})";
    Scene& s = f.loadText(sceneWith(objects));
    std::vector<NavMeshAgent*> agents = s.findAll<NavMeshAgent>();
    Vector3 target(0, 0, 15);
    for (NavMeshAgent* a : agents) a->setDestination(target);
    f.step(30);
    for (int move = 0; move < 3; ++move) {
      target.x += 2;
      for (NavMeshAgent* a : agents) a->setDestination(target);
      f.step(10);
      for (NavMeshAgent* a : agents)
        ASSERT_NEAR(a->remainingDistance(), flatDistance(a->transform().position(), target), 0.05f)
            << a->gameObject().path() << " still heads for where the target was, move " << move;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AvoidanceOnAndOff, NavMeshAgents, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("InTheCrowd") : std::string("FollowingAlone");
                         });

TEST(NavMeshBuild, WalkableStaticBoxesAreGroundAndOtherSolidStaticShapesAreCutOut) {
  test::EngineFixture f;
  Scene& s = f.loadText(sceneWith(R"(
    {"name": "Crate", "position": [5, 1, 5], "components": [ {"type": "BoxCollider", "size": [2, 2, 2]} ]},
    {"name": "Turned", "position": [-5, 1, -5], "rotation": [0, 45, 0],
     "components": [ {"type": "BoxCollider", "size": [3, 2, 3]} ]},
    {"name": "Zone", "position": [-5, 1, 5], "components": [ {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true} ]},
    {"name": "Pillar", "position": [10, 1, -10], "components": [ {"type": "CapsuleCollider", "radius": 1, "height": 4} ]},
    {"name": "Crane", "position": [0, 5, 12], "components": [ {"type": "BoxCollider", "size": [4, 1, 4]} ]},
    )" + agentAt("[5, 0, -5]") + R"(,
    {"name": "Platform", "position": [12, 0.5, 12],
     "components": [ {"type": "BoxCollider", "size": [4, 1, 4], "walkable": true} ]})"));
  NavigationWorld& nav = s.system<NavigationWorld>();
  ASSERT_TRUE(nav.hasMesh()) << nav.buildError();
  EXPECT_GT(nav.polygonCount(), 0);
  struct Probe {
    const char* what;
    Vector3 at;
    bool walkable;
  } probes[] = {
      {"open floor", {0, 0, -12}, true},
      {"inside a solid box", {5, 0, 5}, false},
      {"inside the corner of a turned box", {-5 + 1.8f, 0, -5}, false},
      {"inside a capsule's bounds", {10, 0, -10}, false},
      {"under a trigger", {-5, 0, 5}, true},
      {"under a box hanging 4.5 m up", {0, 0, 12}, true},
      {"where the agent stands (its own colliders do not count)", {5, 0, -5}, true},
      {"on a walkable platform 1 m up", {12, 1, 12}, true},
  };
  for (const Probe& p : probes) {
    auto hit = nav.nearestPoint(p.at, 0.3f);
    EXPECT_EQ(hit.has_value(), p.walkable) << p.what;
    if (hit && p.walkable) {
      EXPECT_NEAR(hit->y, p.at.y, 0.3f) << p.what;
    }
  }
}

TEST(NavMeshBuild, AgentRadiusFromSettingsKeepsTheMeshAwayFromWalls) {
  for (float radius : {0.5f, 1.5f}) {
    SCOPED_TRACE(radius);
    test::EngineFixture f({"Test"}, R"({"navigation": {"agentRadius": )" + std::to_string(radius) + "}}");
    Scene& s = f.loadText(sceneWith(kWall));
    auto nearest = s.system<NavigationWorld>().nearestPoint({0, 0, 0.8f}, 3.0f);
    ASSERT_TRUE(nearest.has_value());
    EXPECT_GE(nearest->z, 0.5f + radius - 0.05f);
    EXPECT_LE(nearest->z, 0.5f + radius + 0.6f);
  }
}

TEST(NavMeshBuild, SceneWithoutWalkableGroundLeavesAgentsOffTheMeshWithoutErrors) {
  test::EngineFixture f;
  LogCapture log;
  Scene& s = f.loadText(R"({"objects": [
    {"name": "Block", "components": [ {"type": "BoxCollider", "size": [10, 1, 10]} ]},
    )" + agentAt("[0, 0.5, 0]") +
                        "]}");
  NavMeshAgent& agent = agentIn(s);
  agent.setDestination({3, 0, 3});
  f.step(10);
  EXPECT_FALSE(s.system<NavigationWorld>().hasMesh());
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_EQ(agent.transform().position(), Vector3(0, 0.5f, 0));
  EXPECT_EQ(log.errors(), 0) << log.dump();
  EXPECT_FALSE(s.system<NavigationWorld>().rebuild());
  EXPECT_EQ(log.countContaining("nav: scene 'Test': no navigation mesh: no walkable surface"), 1) << log.dump();
}

// One huge ground box once took 10 GB and 40 s to voxelise; now it is refused before anything is allocated.
TEST(NavMeshBuild, AGroundTooLargeForTheCellSizeIsRefusedWithOneWarning) {
  test::EngineFixture f;
  LogCapture log;
  Scene& s = f.loadText(R"({"objects": [
    {"name": "Ground", "scale": [8000, 1, 8000], "components": [ {"type": "BoxCollider", "walkable": true} ]},
    )" + agentAt("[0, 0.5, 0]") +
                        "]}");
  f.step(2);
  EXPECT_FALSE(s.system<NavigationWorld>().hasMesh());
  EXPECT_FALSE(agentIn(s).isOnNavMesh());
  EXPECT_EQ(log.countContaining("nav: scene 'Test': no navigation mesh: walkable area too large for cell size"), 1)
      << log.dump();
  EXPECT_EQ(log.countContaining("16000 x 16000 cells"), 1) << log.dump();
}

// A group converging on one point from beyond the distance at which the crowd starts looking ahead
// around neighbours: agents with avoidance arrive side by side, never inside one another, and those
// without it (which follow their way alone) pile up on the point.
TEST(NavMeshAgentsWithAvoidance, AChasingGroupFromFarAwayGathersWithoutStackingUp) {
  auto closestPair = [](bool avoidance) {
    test::EngineFixture f;
    std::string objects = R"({"name": "Target", "position": [0, 0, 16]})";
    for (int i = 0; i < 16; ++i)
      objects += R"(, {"name": "Agent", "position": [)" + std::to_string(-15 + 2.0f * i) +
                 R"(, 0, -18], "components": [ {"type": "NavMeshAgent", "speed": 5, "acceleration": 12, "radius": 0.5,
                   "avoidance": )" + (avoidance ? "true" : "false") + "} ]}";
    Scene& s = f.loadText(sceneWith(objects));
    const Vector3 target = s.findObject("Target")->transform().position();
    std::vector<NavMeshAgent*> agents = s.findAll<NavMeshAgent>();
    float closest = 1e9f, nearTarget = 1e9f;
    for (int frame = 0; frame < 60 * 14; ++frame) {
      for (NavMeshAgent* a : agents) a->setDestination(target);
      f.step();
      if (frame < 60 * 10) continue;  // the last four seconds: gathered round the point
      for (std::size_t i = 0; i < agents.size(); ++i) {
        const Vector3 p = agents[i]->transform().position();
        nearTarget = std::min(nearTarget, flatDistance(p, target));
        for (std::size_t j = i + 1; j < agents.size(); ++j)
          closest = std::min(closest, flatDistance(p, agents[j]->transform().position()));
      }
    }
    EXPECT_LT(nearTarget, 1.5f) << "the group reached the point";
    return closest;
  };
  EXPECT_GT(closestPair(true), 0.75f) << "two agents of radius 0.5 stood inside one another";
  EXPECT_LT(closestPair(false), 0.2f) << "without avoidance the group piles up (what the test is there to catch)";
}
