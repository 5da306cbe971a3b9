/*
 * Tests small effect scripts on one hand-written scene: a ray gun, a timed removal, a lamp post,
 * two trigger volumes and a camera shake. Before each EffectsTest the fixture supplies the files
 * the scene refers to, loads it and steps once. The moving bodies wait hundreds of units from
 * their targets; a test brings one in with moveTo, then reads flags, positions or the particle and
 * message logs. Shots fired with no step between them share one instant of the clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "combat/CameraShake.h"
#include "combat/FIREsCRIPT.h"
#include "combat/destroyBulletScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Animator.h"
#include "platform/present/ParticleLog.h"
#include "platform/present/ParticleSystem.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// A ray gun whose view looks along +z at a wall 20 m away (turned to the sky in one test); a
// lamp post, a fireworks gate and a bicycle sparkle far off to the side; a camera with a shake.
const char* kEffectsScene = R"JSON({ "objects": [
  { "name": "Gun", "components": [ { "type": "FIREsCRIPT", "fpsCame": "Gun/View", "muzzleFlash": "Gun/Flash#ParticleSystem",
      "impactEffect": "template:Impact" } ],
    "children": [ { "name": "View", "position": [0, 1, 0] },
                  { "name": "Flash", "components": [ { "type": "ParticleSystem", "playOnAwake": false, "loop": false } ] } ] },
  { "name": "Wall", "position": [0, 1, 20], "components": [ { "type": "BoxCollider", "size": [10, 10, 1] } ] },
  { "name": "Lamp", "position": [100, 2, 0], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider", "size": [0.3, 4, 0.3] }, { "type": "lamphitscript" } ] },
  { "name": "Sparkle", "position": [200, 0, 0], "components": [
      { "type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4] },
      { "type": "ParticleSystem", "playOnAwake": false, "loop": false }, { "type": "particlesScript" } ] },
  { "name": "Gate", "position": [300, 0, 0], "components": [
      { "type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4] },
      { "type": "prticlesScript", "firew": ["Fireworks/A", "Fireworks/B"], "cmra": "GateCam", "main": "MainCam" } ] },
  { "name": "Fireworks", "children": [ { "name": "A", "active": false }, { "name": "B", "active": false } ] },
  { "name": "GateCam", "active": false },
  { "name": "MainCam", "components": [
      { "type": "Animator", "controller": "asset:animators/CameraShake.json" },
      { "type": "CameraShake", "CamerShakeAnimator": "MainCam#Animator" } ] },
  { "name": "Rider", "tag": "bicycle", "position": [0, 0, -500], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] },
  { "name": "Walker", "position": [0, 0, -600], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] },
  { "name": "Stone", "tag": "Enemy", "position": [0, 0, -700], "components": [
      { "type": "Rigidbody", "mass": 5 }, { "type": "BoxCollider" } ] },
  { "name": "Robot", "tag": "Player", "position": [0, 0, -800], "components": [
      { "type": "Rigidbody", "mass": 5 }, { "type": "BoxCollider" } ] },
  { "name": "Mech", "tag": "Player", "position": [0, 0, -900], "components": [ { "type": "Rigidbody", "mass": 5 } ],
    "children": [ { "name": "Shell", "components": [ { "type": "BoxCollider" } ] } ] },
  { "name": "Crate", "tag": "Enemy", "position": [0, 0, -1000], "components": [ { "type": "Rigidbody", "mass": 5 } ],
    "children": [ { "name": "Decal", "tag": "Player", "components": [ { "type": "BoxCollider" } ] } ] } ] })JSON";

class EffectsTest : public ::testing::Test {
 protected:
  // The template and the animator asset have to be in place before loadText, because the scene
  // text names both. The particle log is shared beyond this fixture, so it is emptied to let each
  // test count from zero.
  void SetUp() override {
    f.writeTemplate("Impact", R"({"name": "Impact", "components": [ {"type": "destroyBulletScript"} ]})");
    f.copyProjectAsset("animators/CameraShake.json");
    ParticleLog::clear();
    f.loadText(kEffectsScene);
    f.step();
  }
  // The path must exist, as the result is dereferenced unchecked. Inactive objects are found too:
  // tests look up GateCam while it is still off.
  GameObject& object(const char* path) { return *f.scene().findPath(path); }
  // Calls the operation by name, so a failed lookup or call shows up with its error text. A failed
  // ASSERT here leaves only this helper, not the test that called it.
  void fire() {
    std::string error;
    ASSERT_TRUE(
        invokeOperation(*object("Gun").getComponent<FIREsCRIPT>(), "FireButtonClickDown", CallArg::none(), &error))
        << error;
  }
  // Sets the position directly, with no travel in between, then steps so that physics can notice
  // the new overlap or let the body fall.
  void moveTo(const char* body, const Vector3& p, int steps = 3) {
    object(body).transform().setPosition(p);
    f.step(steps);
  }
  // Copies already marked for destruction are left out, so the count does not depend on when they
  // actually leave the scene.
  int impacts() {
    int n = 0;
    for (GameObject* o : f.scene().rootObjects()) n += o->name() == "Impact" && !o->destroyRequested();
    return n;
  }

  test::EngineFixture f;
  LogCapture log;
};

TEST_F(EffectsTest, TheRayGunFiresAtItsRateFlashesLogsTheHitAndLeavesAnImpactForTwoSeconds) {
  fire();
  fire();  // the same instant: under 1/15 s since the shot
  EXPECT_EQ(ParticleLog::count("Gun/Flash"), 1);
  EXPECT_EQ(log.count("Wall"), 1);
  ASSERT_EQ(impacts(), 1);
  GameObject* impact = nullptr;
  for (GameObject* o : f.scene().rootObjects())
    if (o->name() == "Impact") impact = o;
  // The wall is centred at z = 20 and is 1 deep, so the ray from z = 0 meets its near face at 20 -
  // 0.5 = 19.5.
  EXPECT_NEAR(impact->transform().position().z, 19.5f, 1e-3) << "on the wall's face";
  EXPECT_NEAR(impact->transform().forward().z, -1, 1e-3) << "facing along the surface normal";
  f.step(3);  // 0.05 s
  fire();
  EXPECT_EQ(ParticleLog::count("Gun/Flash"), 1);
  // Five steps since the first shot make about 0.083 s, more than the 0.067 s interval; the three
  // before made only 0.05 s. The refused shot in between did not restart the wait.
  f.step(2);  // past 1/15 s
  fire();
  EXPECT_EQ(ParticleLog::count("Gun/Flash"), 2);
  EXPECT_EQ(impacts(), 2);
  // Counted from the second shot, so the younger impact is past 2 s as well. The template's
  // destroyBulletScript alone would have kept both until 5 s.
  f.stepSeconds(2.05f);
  EXPECT_EQ(impacts(), 0) << "the 2 s removal comes before the effect's own 5 s lifetime";
}

TEST_F(EffectsTest, ARayGunAimedAtTheSkyFlashesButLeavesNoImpactAndNoLogLine) {
  // A pitch of -90 degrees turns the view's +z straight up, where the scene has nothing to hit.
  object("Gun/View").transform().setEulerAngles(Vector3(-90, 0, 0));
  log.clear();
  fire();
  EXPECT_EQ(ParticleLog::count("Gun/Flash"), 1);
  EXPECT_EQ(impacts(), 0);
  EXPECT_TRUE(log.lines().empty()) << log.dump();
}

// Each rate gets an engine of its own and a scene that must fail to load, so this test stands
// outside EffectsTest, whose SetUp loads a valid one.
TEST(RayGunScene, AFireRateOfZeroOrLessIsRefusedNamingTheObjectAndField) {
  for (const char* rate : {"0", "-3"}) {
    SCOPED_TRACE(rate);
    test::EngineFixture f;
    f.writeScene("Test", std::string(R"({ "objects": [ { "name": "Guns", "children": [ { "name": "Pistol",
        "components": [ { "type": "FIREsCRIPT", "fireRate": )") +
                             rate + "} ] } ] } ] }");
    const std::string e = f.loadError("Test");
    EXPECT_NE(e.find("Guns/Pistol"), std::string::npos) << e;
    EXPECT_NE(e.find("'fireRate'"), std::string::npos) << e;
  }
}

TEST_F(EffectsTest, DestroyBulletRemovesItsObjectFiveSecondsAfterItStarts) {
  GameObject& copy = f.scene().instantiate(object("Gun"), Vector3(0, 0, 0), Quaternion(1, 0, 0, 0));
  copy.addComponent<destroyBulletScript>();
  // The handle turns false once the object is destroyed, whereas the reference could no longer be
  // used. The checks at 4.9 s and 5.1 s bracket the five seconds.
  Handle<GameObject> h = copy;
  f.stepSeconds(4.9f);
  EXPECT_TRUE(h);
  f.stepSeconds(0.2f);
  EXPECT_FALSE(h);
}

TEST_F(EffectsTest, OnlyThePlayerKnocksTheLampPostOverAndItStaysReleased) {
  Rigidbody& lamp = *object("Lamp").getComponent<Rigidbody>();
  // The lamp's collider is 4 tall around y = 2, so its top is at y = 4. A stone still above 4
  // after 60 steps is lying on it, which proves there was contact and not a miss.
  moveTo("Stone", Vector3(100, 5, 0), 60);
  EXPECT_GT(object("Stone").transform().position().y, 4) << "the stone came to rest on the lamp";
  EXPECT_TRUE(lamp.isKinematic);
  // The stone is taken away first, so that the robot is the only body that can release the lamp.
  moveTo("Stone", Vector3(0, 0, -700), 1);
  moveTo("Robot", Vector3(100, 5, 0.2f), 60);
  EXPECT_FALSE(lamp.isKinematic);
  // With the robot gone for 30 steps the lamp must still be loose, so the release does not depend
  // on lasting contact.
  moveTo("Robot", Vector3(0, 0, -800), 30);
  EXPECT_FALSE(lamp.isKinematic);
}

// The tag that counts is the hit object's, the body's own object, not that of the collider's child:
// a player whose collider sits on an untagged child knocks the lamp over, and a crate with a child
// tagged "Player" does not.
TEST_F(EffectsTest, TheLampPostGoesByTheTagOfTheBodyThatHitsIt) {
  for (const auto& [body, released] : {std::pair{"Mech", true}, std::pair{"Crate", false}}) {
    SCOPED_TRACE(body);
    // Reloading gives each body a fresh kinematic lamp; otherwise the one Mech released would
    // still be loose when Crate lands.
    f.loadText(kEffectsScene);
    f.step();
    moveTo(body, Vector3(100, 5, 0.2f), 60);
    // The drop starts at y = 5, so a lower height shows that the body really fell. Without this
    // check, Crate could pass by never reaching the lamp.
    EXPECT_LT(object(body).transform().position().y, 5) << "it came down onto the lamp";
    EXPECT_EQ(!object("Lamp").getComponent<Rigidbody>()->isKinematic, released);
  }
}

TEST_F(EffectsTest, BicyclesSetOffTheSparkleAndTheFireworksGateAgainAndAgainOthersDoNot) {
  // Walker has the same kinematic body and collider as Rider but no bicycle tag, so the tag is
  // what makes the difference.
  moveTo("Walker", Vector3(200, 0, 0));
  moveTo("Walker", Vector3(300, 0, 0));
  EXPECT_EQ(ParticleLog::count("Sparkle"), 0);
  EXPECT_FALSE(object("GateCam").activeSelf());

  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    moveTo("Rider", Vector3(200, 0, 0));
    EXPECT_EQ(ParticleLog::count("Sparkle"), pass);
    moveTo("Rider", Vector3(300, 0, 0));
    EXPECT_TRUE(object("GateCam").activeSelf());
    EXPECT_FALSE(object("MainCam").activeSelf());
    EXPECT_TRUE(object("Fireworks/A").activeSelf());
    EXPECT_TRUE(object("Fireworks/B").activeSelf());
    // Leaving the volumes between passes makes the next arrival a new entry, so the sparkle's
    // count rises by one per pass.
    moveTo("Rider", Vector3(0, 0, -500));
  }
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(EffectsTest, ShakeCameraSetsTheShakeTrigger) {
  Animator& anim = *object("MainCam").getComponent<Animator>();
  object("MainCam").getComponent<CameraShake>()->ShakeCamera();
  // The trigger only requests the change; the animator acts on it when stepped. Being back in
  // Still after half a second shows that one call gives one shake.
  f.step();
  EXPECT_TRUE(anim.isInState("Shake"));
  f.stepSeconds(0.5f);
  EXPECT_TRUE(anim.isInState("Still"));
}

}  // namespace
