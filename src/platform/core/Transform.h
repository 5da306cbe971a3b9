#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "Component.h"
#include "Math.h"

namespace tri {

enum class Space { Self, World };

// Told when a transform's world pose may have changed (its own or an ancestor's). Physics and
// navigation use it to move their bodies; listeners must not change transforms from inside.
class TransformListener {
 public:
  virtual void transformChanged(Transform& t) = 0;

 protected:
  ~TransformListener() = default;
};

// Position, rotation and scale of a game object, relative to its parent. Every game object has
// exactly one. World values are derived (cached until something above changes).
class Transform : public Component {
 public:
  Transform();
  ~Transform() override;

  Vector3 position() const;
  void setPosition(const Vector3& world);
  Quaternion rotation() const;
  void setRotation(const Quaternion& world);
  // Sets world position and rotation together (one change notification).
  void setPositionAndRotation(const Vector3& world, const Quaternion& rotation);

  Vector3 localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& p);
  Quaternion localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& q);
  Vector3 localScale() const { return localScale_; }
  void setLocalScale(const Vector3& s);
  // Approximate world scale (product of local scales along the chain).
  Vector3 worldScale() const;

  // Euler angles in degrees, each read back in [0, 360).
  Vector3 eulerAngles() const;
  void setEulerAngles(const Vector3& degrees);
  Vector3 localEulerAngles() const;
  void setLocalEulerAngles(const Vector3& degrees);

  Vector3 forward() const;  // world +z
  Vector3 right() const;    // world +x
  Vector3 up() const;       // world +y

  // Moves by `delta` metres, in the object's own axes (Self) or the world's.
  void translate(const Vector3& delta, Space space = Space::Self);
  // Rotates by Euler angles in degrees about the object's own axes (Self) or the world's.
  void rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void rotate(const Vector3& axis, float degrees, Space space = Space::Self);
  // Rotates position and orientation about the world line through `point` along `axis`.
  void rotateAround(const Vector3& point, const Vector3& axis, float degrees);
  // Turns +z toward `target`, keeping +y as close to `worldUp` as possible. No-op at the target.
  void lookAt(const Vector3& target, const Vector3& worldUp = Vector3(0, 1, 0));
  void lookAt(const Transform& target, const Vector3& worldUp = Vector3(0, 1, 0));

  Transform* parent() const { return parent_; }
  // Re-parents (nullptr: to the scene root). With worldPositionStays the world pose is kept.
  void setParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  // Child by index; an index out of range throws MissingReferenceError (logged by the loop).
  Transform& getChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Descendant by relative path "A/B"; nullptr when absent.
  Transform* find(std::string_view path) const;
  // Grows whenever a child is added, removed or renamed anywhere below: what find() answers can be
  // kept for as long as this stays the same.
  std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  int siblingIndex() const;
  bool isChildOf(const Transform& ancestor) const;
  Transform& root();

  Vector3 transformPoint(const Vector3& local) const;
  Vector3 inverseTransformPoint(const Vector3& world) const;
  Vector3 transformDirection(const Vector3& local) const;  // rotation only
  Vector3 inverseTransformDirection(const Vector3& world) const;
  Vector3 transformVector(const Vector3& local) const;  // rotation and scale
  Vector3 inverseTransformVector(const Vector3& world) const;
  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;

  // Listeners hear of every change of this transform's world pose, including those made through
  // an ancestor. A listener must remove itself before it dies.
  void addListener(TransformListener* l);
  void removeListener(TransformListener* l);
  // Writes a world pose without notifying `except` (physics writing back its own result).
  void setWorldPoseFrom(const Vector3& p, const Quaternion& q, TransformListener* except);

 private:
  friend class GameObject;
  friend class Scene;
  void changed(TransformListener* except = nullptr);
  void refreshWorld() const;
  void detachFromParent();
  void hierarchyChanged();
  // Marks `from` and its ancestors as having a listener at or below them.
  static void markListened(Transform* from);

  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::vector<TransformListener*> listeners_;
  std::uint64_t hierarchyVersion_ = 0;
  // A listener sits (or once sat) at or below this transform. Set on every ancestor when a listener
  // arrives or a listened subtree moves in, never cleared: it may claim listeners that have left, but
  // never misses one. A change walks into a child only where it could tell someone or clean something.
  bool listenedBelow_ = false;

  mutable bool worldDirty_ = true;
  mutable glm::mat4 world_{1.0f};
  mutable Quaternion worldRotation_{1, 0, 0, 0};
};

}  // namespace tri
