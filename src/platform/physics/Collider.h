#pragma once
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"

namespace tri {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderData;
}

// A shape attached to a game object. It belongs to the Rigidbody on its object or on its nearest
// ancestor (and then moves with that body); without one it is static and follows its transform
// whenever a component moves it. Shapes scale with the object's lossy scale. Enabling and
// disabling (also through the object's active flag) adds it to and removes it from the world;
// removing an overlapping collider sends the other side its OnTriggerExit at once.
// Trigger and collision events go, after the physics step, to every behaviour on the collider's
// object and on its rigid body's object (enabled or not, as long as the object is active).
class Collider : public Behaviour, private TransformListener {
 public:
  ~Collider() override;

  // Offset of the shape from the object's origin, in the object's local axes (scaled with it).
  Vector3 center{0, 0, 0};
  // A trigger reports OnTriggerEnter/OnTriggerExit and never pushes anything.
  bool isTrigger = false;
  // Marks a static, solid collider as ground that the navigation mesh may walk on; the physics
  // itself ignores the flag.
  bool walkable = false;

  // The Rigidbody this collider belongs to (its object's or the nearest ancestor's that is
  // enabled); null for a static collider.
  Ptr<Rigidbody> attachedRigidbody() const;
  // The object that hits report: the attached rigid body's object, else this collider's own.
  GameObject& hitObject() const;
  // Applies a change of size, radius, centre or trigger flag at once. Without it, such changes
  // made at run time take effect at the next physics step.
  void refresh();

  void OnEnable() override;
  void OnDisable() override;

  static void describe(Describe<Collider>& d);

 protected:
  // Only the concrete shapes below can be made (and named in scene files).
  Collider();

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::ColliderData;
  void transformChanged(Transform& t) override;
  std::unique_ptr<physics_detail::ColliderData> data_;
};

// An axis-aligned box in the object's local frame.
class BoxCollider : public Collider {
 public:
  Vector3 size{1, 1, 1};  // metres along local x, y, z
  static void describe(Describe<BoxCollider>& d);
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // metres
  static void describe(Describe<SphereCollider>& d);
};

// A cylinder with hemispherical ends; `height` is the full length including both caps.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // metres
  float height = 2.0f;  // metres, tip to tip; below 2 × radius it is a sphere
  int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z (a scene with another value is refused)
  static void describe(Describe<CapsuleCollider>& d);

 private:
  bool checkDirection(std::string& error);
};

}  // namespace tri
