// The ten missions of the real gameplay scene: each starts on its own ground, away from every
// hazard, with its own enemy group alone awake and every enemy on the navigation mesh; the fights
// grow harder from mission to mission.
#include <optional>

#include "combat/TargetScript.h"
#include "combat/policeChaseTargetScript.h"
#include "mission/MissionFixture.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace tri::test {
namespace {

using Missions = MissionTest;

bool inside(const BoxCollider& c, const Vector3& p) {
  const Transform& t = c.transform();
  const Vector3 centre = t.position() + c.center * t.worldScale();
  const Vector3 half = glm::abs(c.size * t.worldScale()) * 0.5f;
  return glm::all(glm::lessThanEqual(glm::abs(p - centre), half));
}

TEST_F(Missions, EachStartsOnItsOwnGroundWithOnlyItsEnemiesAwakeAndOnTheNavigationMesh) {
  int previousEnemies = 0, previousVehicles = 0;
  for (int m = 1; m <= 10; ++m) {
    SCOPED_TRACE("mission " + std::to_string(m));
    freshRun();
    store("CurrentLevel", m);
    loadGameplay();
    f.step();
    EXPECT_EQ(log.warnings(), 0) << log.dump();
    EXPECT_EQ(text("Canvas/HUD/MissionLabel"), "MISSION " + std::to_string(m));
    GameplayScriptNew& g = gameplay();
    const Transform& group = g.levels[m - 1]->transform();
    EXPECT_EQ(text("Canvas/HUD/Counter"), "0/" + std::to_string(group.childCount()));

    const Vector3 start = object("Player/RoboPlayer").transform().position();
    EXPECT_EQ(start, g.spawnP[m - 1]->position());
    auto below = Physics::raycast(start + Vector3(0, 2, 0), Vector3(0, -1, 0), 5);
    ASSERT_TRUE(below);
    EXPECT_EQ(below->object().tag(), "Ground") << below->object().path();
    for (BoxCollider* c : f.scene().findAll<BoxCollider>()) {
      if (c->isTrigger && (c->gameObject().tag() == "Water" || c->gameObject().tag() == "Fail")) {
        EXPECT_FALSE(inside(*c, start)) << "starts in " << c->gameObject().path();
      }
    }

    click("Canvas/ObjectiveDialog/OkButton");
    f.stepSeconds(0.5f);
    int enemies = 0, vehicles = 0;
    for (TargetScript* t : f.scene().findAll<TargetScript>()) {
      EXPECT_EQ(&t->transform().parent()->gameObject(), &group.gameObject()) << t->gameObject().path();
      Ptr<NavMeshAgent> agent = t->gameObject().getComponent<NavMeshAgent>();
      ASSERT_TRUE(agent);
      EXPECT_TRUE(agent->isOnNavMesh()) << t->gameObject().path();
      ++enemies;
      Ptr<policeChaseTargetScript> chase = t->gameObject().getComponent<policeChaseTargetScript>();
      if (chase && !chase->Robo) ++vehicles;
    }
    EXPECT_EQ(enemies, group.childCount());
    // From mission 3 on, no mission is smaller than the one before nor has fewer vehicles.
    if (m >= 4) {
      EXPECT_GE(enemies, previousEnemies);
      EXPECT_GE(vehicles, previousVehicles);
    }
    previousEnemies = enemies;
    previousVehicles = vehicles;
  }
}

// The layout that wakes follows the mission the set-up plays: the one its testing mode stores
// first, none for a stored number the scene cannot play (mission 1 on the scene's own floor).
// No enemy may shoot the player before the player can act: when the mission starts, every enemy's
// gun has its line to the robot at the spawn point blocked (by a wall, a building, a hill); a ray
// from the gun that meets the robot first is a clear sight. Measured as the objective's OK wakes
// the enemies, before any of them has moved.
TEST_F(Missions, NoEnemyHasALineOfSightToTheSpawnPointWhenTheMissionStarts) {
  for (int m = 1; m <= 10; ++m) {
    SCOPED_TRACE("mission " + std::to_string(m));
    freshRun();
    store("CurrentLevel", m);
    loadGameplay();
    f.step();
    gameplay().EnemyActive();
    f.step();
    const Vector3 chest = object("Player/RoboPlayer").transform().getChild(0).position();
    int seen = 0;
    for (TargetScript* t : f.scene().findAll<TargetScript>()) {
      const Transform* gun = t->transform().find("Gun");
      ASSERT_TRUE(gun) << t->gameObject().path();
      const Vector3 from = gun->position();
      const float distance = glm::distance(from, chest);
      auto hit = Physics::raycast(from, chest - from, distance + 1);
      if (hit && hit->object().compareTag("Player")) {
        ++seen;
        ADD_FAILURE() << t->gameObject().path() << " sees the spawn from " << distance << " units";
      }
    }
    EXPECT_EQ(seen, 0);
  }
}

TEST_F(Missions, OnlyTheLayoutOfTheMissionPlayedWakes) {
  struct Case {
    const char* name;
    int stored;
    std::optional<int> testing;  // TestingLevelNo in testing mode
    const char* label;
    const char* awake;  // the layout awake, or null for none
  } cases[] = {
      {"stored 7", 7, std::nullopt, "MISSION 7", "Missions/Mission7"},
      {"testing mode 5 over a stored 7", 7, 5, "MISSION 5", "Missions/Mission5"},
      {"stored 11", 11, std::nullopt, "MISSION 1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshRun();
    store("CurrentLevel", c.stored);
    auto scene = gameplayJson();
    if (c.testing) {
      auto& g = component(scene, "GameController", "GameplayScriptNew");
      g["TestingMood"] = true;
      g["TestingLevelNo"] = *c.testing;
    }
    loadGameplay(scene);
    EXPECT_EQ(text("Canvas/HUD/MissionLabel"), c.label);
    int awake = 0;
    for (Transform* layout : object("Missions").transform().children())
      if (layout->gameObject().activeSelf()) {
        ++awake;
        EXPECT_EQ(layout->gameObject().path(), c.awake);
      }
    EXPECT_EQ(awake, c.awake ? 1 : 0);
  }
}

}  // namespace
}  // namespace tri::test
