#pragma once
// The real gameplay scene with one test enemy copied in from the robot enemy template, standing
// still (its chase and gun switched off) and with the health values a case asks for.
#include <gtest/gtest.h>

#include <string>

#include "combat/TargetScript.h"
#include "combat/gunHandlerScriptEnemys.h"
#include "combat/policeChaseTargetScript.h"
#include "mission/MissionFixture.h"
#include "support/Gunfire.h"

namespace tri::test {

class CombatTest : public MissionTest {
 public:
  // A still enemy at `position` (the mission's own enemies stay out of the way until sent in).
  GameObject& stillEnemy(const Vector3& position, float health, float damage) {
    GameObject& e = f.scene().instantiate(bulletTemplate(f, "EnemyRobot"), position, math::kIdentity);
    e.getComponent<policeChaseTargetScript>()->setEnabled(false);
    e.getComponentInChildren<gunHandlerScriptEnemys>()->setEnabled(false);
    TargetScript& t = *e.getComponent<TargetScript>();
    t.health = health;
    t.damage = damage;
    return e;
  }
  // Every object in the scene called `name`.
  int countNamed(const std::string& name) {
    int n = 0;
    for (GameObject* root : f.scene().rootObjects()) n += countUnder(root->transform(), name);
    return n;
  }

 private:
  static int countUnder(Transform& t, const std::string& name) {
    int n = t.gameObject().name() == name && !t.gameObject().destroyRequested() ? 1 : 0;
    for (Transform* c : t.children()) n += countUnder(*c, name);
    return n;
  }
};

}  // namespace tri::test
