#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"

namespace tri {

class AudioClip;
class ParticleSystem;
class PhysicsWorld;
class Rigidbody;
class TargetScript;

// A player form's gun. Every frame it aims: the first muzzle's ray places the crosshair and the
// look-at point, then each enemy near enough and in sight pulls the barrels toward itself, within
// yaw limits centred on the barrels' half-turn rest. The fire button shoots at most `fireRate`
// times per second, one bullet per barrel pushed out of its muzzle.
class gunHandlerScript : public Behaviour {
 public:
  static constexpr float kRayLength = 50;
  static constexpr float kLaunchForce = 2800;

  Handle<Transform> Eye;
  bool Sound = true;
  bool isLookAt = true;
  bool Robo = false;
  std::int32_t TotalGuns = 0;
  std::shared_ptr<const AudioClip> fire;

 private:
  std::int32_t radiusYouWant = 40;

 public:
  Handle<GameObject> crossHare;
  float bulletSpeed = 10;
  TemplateRef bullet;
  float range = 100;
  float damage = 10;
  float fireRate = 15;  // shots per second; > 0 (the scene is refused otherwise)
  float imatForce = 30;
  std::vector<Handle<GameObject>> BulletPosition;
  std::vector<Handle<ParticleSystem>> muzzleFlash;
  std::vector<Handle<ParticleSystem>> smoke;
  std::vector<Handle<ParticleSystem>> bulletP;
  std::vector<Handle<GameObject>> impactEffect;

 private:
  float nextimeFire = 0;

 public:
  Handle<Transform> lookAtObject;

  static void describe(Describe<gunHandlerScript>& d);
  void Update() override;
  void FireButtonClickDown();
  void RsetCross();

 private:
  void Shoot();
  void fireBullet();
  void aimStep();  // the crosshair, the look-at point and the barrels, from where the gun stands now
  void restPose();
  void pullToward(const Vector3& aimPoint);
  void pullByEveryEnemy(const Vector3& gunPosition);
  bool pullsCommute() const;
  std::optional<RaycastHit> ray(const Vector3& origin, const Vector3& way, float length = kRayLength);
  bool gatherBlockers(const Vector3& eye);
  bool surelySeen(TargetScript& enemy, const Vector3& eye, const Vector3& way);
  bool twoBarrels() const { return TotalGuns >= 2; }
  Transform& barrel(int i);
  bool checkScene(std::string& error);
  std::vector<TargetScript*> enemies_;  // this frame's enemy list, kept to reuse its storage
  std::vector<TargetScript*> inRange_;  // the enemies near enough to pull, in list order
  struct Pull {
    bool seen;  // an enemy in sight (pulls the barrels), else a blocked one (the rest pose)
    Vector3 aimPoint;
  };
  std::vector<Pull> lastPulls_;  // the pulls that decide the pose, latest first
  PhysicsWorld* world_ = nullptr;  // the world of the gun's own scene, for this aim step's rays
  // The scene's rigid bodies that are no enemy, as of the scene's find version in bodiesVersion_:
  // the two aim steps of a frame, and the frames in which no body came or went, share one search.
  std::vector<Rigidbody*> bodies_;
  std::vector<Rigidbody*> others_;
  std::uint64_t bodiesVersion_ = 0;
  std::vector<Rigidbody*> blockers_;  // of them, those that could stop a sight ray from this step's eye
  struct EnemyBody {
    const GameObject* object;
    Rigidbody* body;
    bool operator==(const EnemyBody&) const = default;
  };
  std::vector<EnemyBody> enemiesInOrder_;     // the enemies' own bodies, in scene order
  std::vector<EnemyBody> enemiesSortedFrom_;  // the list enemyBodies_ was last sorted from
  std::vector<EnemyBody> enemyBodies_;        // the enemies' own, by object
  bool crossRested_ = false;     // this aim step's own ray left the rest pose
};

}  // namespace tri
