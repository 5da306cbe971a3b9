/*
 * Pins down the health component: which events it raises, in what order, and when death, low
 * health and recovery take effect. The fixture subscribes to the events and writes them as short
 * strings into one log, so a test can compare the whole sequence at once. Damage calls act
 * immediately, while recovery needs the engine to step. A separate test loads a scene from text
 * and lets physics contacts deliver the damage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/readymade/HealthController.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// A game-side extension the way the player's health uses it: a fixed cost per hit and a death hook.
class FixedCostHealth : public HealthController {
 public:
  int deaths = 0;
  // The countdown is set before the cost is taken, so it depends on the health before the hit: a
  // living player waits the full delay, one at or below zero gets none. The cost is 15 whatever
  // the record says, but the record is still reported unchanged. The checks run last, after
  // listeners have heard of the damage.
  void takeDamage(const DamageRecord* record) override {
    if (!record) return;
    setRecoveryCountdown(currentHealth > 0 ? recoveryDelay : 0);
    if (currentHealth > 0 && !immortal) setCurrentHealth(currentHealth - 15);
    raiseDamageReceived(*record);
    runHealthChecks();
  }

 protected:
  void died() override { ++deaths; }
};

class HealthEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::add<FixedCostHealth, HealthController>("TestFixedCostHealth");
    Scene& s = f.emptyScene();
    player = &s.createObject("Player");
  }
  // Listeners are attached after the component is added, so the log holds only what happens from
  // then on. Values are cut to whole numbers, which makes the entries exact strings: 69.9 would
  // read as 69.
  template <class T = HealthController>
  T& add() {
    T& h = player->addComponent<T>();
    h.healthChanged.add([this](float v) { log.push_back("changed " + std::to_string(static_cast<int>(v))); });
    h.damageReceived.add(
        [this](const DamageRecord& r) { log.push_back("damaged " + std::to_string(static_cast<int>(r.damage))); });
    h.death.add([this](GameObject& o) { log.push_back("death " + o.name()); });
    h.lowHealthReached.add([this](float v) { log.push_back("low " + std::to_string(static_cast<int>(v))); });
    return h;
  }
  static DamageRecord hit(float damage) {
    DamageRecord r;
    r.damage = damage;
    return r;
  }
  test::EngineFixture f;
  GameObject* player = nullptr;
  // Shared by all four listeners, so the order of entries is the order in which the events were
  // raised.
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(HealthEvents, AHitRaisesChangedThenDamagedAndDeathComesOnceAtZero) {
  auto& h = add();
  EXPECT_EQ(h.maxHealth, 100);
  DamageRecord r = hit(60);
  h.takeDamage(&r);
  EXPECT_EQ(h.currentHealth, 40);
  // From 40 the hit leads to -20: health is not clamped at zero. Death is raised while the value
  // is being set, which is why it precedes "damaged 60" in the log.
  h.takeDamage(&r);
  EXPECT_TRUE(h.isDead());
  // Already at or below zero: the hit costs nothing and only reports itself.
  h.takeDamage(&r);
  EXPECT_EQ(h.currentHealth, -20);
  EXPECT_EQ(log, (Log{"changed 40", "damaged 60", "changed -20", "death Player", "damaged 60", "damaged 60"}));
}

TEST_F(HealthEvents, NoRecordDoesNothingAndImmortalOnlyReports) {
  auto& h = add();
  h.takeDamage(nullptr);
  EXPECT_TRUE(log.empty());
  h.immortal = true;
  DamageRecord r = hit(500);
  // An immortal player still reports the full 500, but health stays put, so no changed event
  // appears.
  h.takeDamage(&r);
  EXPECT_EQ(h.currentHealth, 100);
  EXPECT_FALSE(h.isDead());
  EXPECT_EQ(log, (Log{"damaged 500"}));
}

TEST_F(HealthEvents, LowHealthIsRaisedOnceUntilTheValueRisesAgain) {
  auto& h = add();
  h.lowHealth = 30;
  // The hits lead to 50, 25 and 20. Low health is raised at 25, the first value under 30, and not
  // again at 20.
  for (float d : {50.0f, 25.0f, 5.0f}) {
    DamageRecord r = hit(d);
    h.takeDamage(&r);
  }
  // Healing to 70 lifts the value above the threshold and re-arms the event, so the drop to 10
  // raises it a second time.
  h.heal(50);
  DamageRecord r = hit(60);
  h.takeDamage(&r);
  EXPECT_EQ(log, (Log{"changed 50", "damaged 50", "changed 25", "damaged 25", "low 25", "changed 20", "damaged 5",
                      "changed 70", "changed 10", "damaged 60", "low 10"}));
}

TEST_F(HealthEvents, APlainWriteRaisesNothingButALaterSettingRunsTheDeathCheck) {
  auto& h = add();
  h.currentHealth = -5;  // what the player's bullets do
  f.step(10);
  EXPECT_FALSE(h.isDead());
  EXPECT_TRUE(log.empty());
  h.setCurrentHealth(-5);  // unchanged value: no changed event, but dead now
  EXPECT_TRUE(h.isDead());
  EXPECT_EQ(log, (Log{"death Player"}));
  h.resetHealth();
  EXPECT_FALSE(h.isDead());
  EXPECT_EQ(h.currentHealth, 100);
}

TEST_F(HealthEvents, RecoveryStartsAfterTheDelayInGameTimeAndStopsAtTheMaximum) {
  auto& h = add();
  h.recoveryDelay = 1;
  h.recoveryRate = 30;
  DamageRecord r = hit(50);
  h.takeDamage(&r);
  // Still 0.1 s short of the one-second delay, so nothing may have been recovered.
  f.stepSeconds(0.9f);
  EXPECT_EQ(h.currentHealth, 50);
  // With game time stopped, five seconds of stepping must not use up the rest of the delay. The
  // scale has to return to 1 before recovery can go on.
  Time::setTimeScale(0);
  f.stepSeconds(5);
  EXPECT_EQ(h.currentHealth, 50);
  Time::setTimeScale(1);
  f.stepSeconds(1.1f);
  // Of the 1.1 s, 0.1 finishes the delay and 1.0 recovers at 30 per second, giving 80. The
  // tolerance of 1.5 equals 0.05 s of recovery and absorbs rounding to whole steps.
  EXPECT_NEAR(h.currentHealth, 50 + 30 * 1.0f, 1.5f);
  f.stepSeconds(5);
  EXPECT_EQ(h.currentHealth, 100);
}

TEST_F(HealthEvents, RecoveryThatLeavesAPlainlyLoweredValueAtZeroOrBelowKills) {
  auto& h = add();
  h.recoveryRate = 1;
  h.currentHealth = -50;
  DamageRecord r = hit(10);
  h.takeDamage(&r);  // at or below zero: no countdown, so recovery runs at once
  EXPECT_EQ(h.recoveryCountdown(), 0);
  // One step at a rate of 1 per second barely moves -50, so the value stays below zero. Death
  // follows because recovery sets the value through the path that checks for it.
  f.step();
  EXPECT_TRUE(h.isDead());
  EXPECT_EQ(log.back(), "death Player");
}

TEST_F(HealthEvents, ASubclassChangesTheCostAndRunsItsDeathHookOnce) {
  auto& h = add<FixedCostHealth>();
  DamageRecord r = hit(1);
  // The record's damage of 1 shows up only in the log, since the subclass takes 15 per hit. The
  // hook and the death event are counted separately below, and both must fire once over eight
  // hits.
  for (int i = 0; i < 8; ++i) h.takeDamage(&r);
  EXPECT_EQ(h.currentHealth, -5);  // 100, 85, ..., 10, then -5; the eighth hit costs nothing
  EXPECT_EQ(h.deaths, 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "death Player"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "damaged 1"), 8);
}

TEST_F(HealthEvents, ApplyDamageCanBeCalledByName) {
  auto& h = add();
  std::string error;
  ASSERT_TRUE(invokeOperation(h, "applyDamage", CallArg::ofFloat(30), &error)) << error;
  EXPECT_EQ(h.currentHealth, 70);
}

TEST(DamageOnContactTest, EachEntryIntoAHazardCostsItsDamageThroughTheHealthController) {
  test::EngineFixture f;
  // The collider sits on the robot's child while the health component is on the parent, so the
  // contact has to find its way up the hierarchy.
  f.loadText(R"({"objects": [
    {"name": "Spikes", "components": [ {"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true},
                                      {"type": "DamageOnContact", "damage": 20} ]},
    {"name": "Robot", "position": [10, 0, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true}, {"type": "HealthController"} ],
     "children": [ {"name": "Body", "components": [ {"type": "BoxCollider"} ]} ]} ]})");
  GameObject& robot = *f.scene().findObject("Robot");
  auto& health = *robot.getComponent<HealthController>();
  const GameObject* source = nullptr;
  health.damageReceived.add([&](const DamageRecord& r) { source = r.source.get(); });
  for (int entry = 1; entry <= 2; ++entry) {
    robot.transform().setPosition({0, 0, 0});
    // Three steps inside the trigger cost 20 once, not per step. Moving out to x = 10 ends the
    // contact, so the next pass counts as a new entry: 80 after the first, 60 after the second.
    f.step(3);
    robot.transform().setPosition({10, 0, 0});
    f.step(3);
    EXPECT_EQ(health.currentHealth, 100 - 20 * entry);
  }
  EXPECT_EQ(source, f.scene().findObject("Spikes").get());
}
