#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Object.h"

namespace tri {

class GameObject;
class Transform;
class Scene;
class TypeInfo;
class Collider;
struct Collision;

// Base of everything attached to a game object. Owned by its game object; never outlives it.
class Component : public Object {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;
  // The reflected type of this component (set when it is added to an object).
  const TypeInfo& typeInfo() const { return *type_; }
  // Path of the owning object from the scene root, then '#' and the type name; for messages.
  std::string displayName() const;

  template <class T>
  Ptr<T> getComponent() const;

  // Order of creation in the process; phases run components in this order.
  std::uint64_t creationIndex() const { return creationIndex_; }
  // True once destroy() has been requested for this component or its object.
  bool destroyRequested() const;

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::uint64_t creationIndex_ = 0;
  bool destroyMarked_ = false;
};

// A component with an enabled flag and engine callbacks. Every callback is optional.
class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  // Takes effect at once: OnEnable/OnDisable run inside this call when the object is active.
  void setEnabled(bool on);
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Schedules operation `name` of this component `seconds` of game time from now (>= 0). It runs
  // even if the component is disabled meanwhile; only its destruction (or a scene teardown) drops
  // it. An unknown name logs one error line and schedules nothing.
  void invoke(std::string_view name, float seconds);
  // Calls operation `name` with no argument now; false (and one error line) when unknown.
  bool callOperation(std::string_view name);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}

 private:
  friend class Scene;
  friend class GameObject;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  // OnEnable has run and OnDisable has not since: the component is "live" in the loop.
  bool live_ = false;
  // Position in the scene's FixedUpdate / Update / LateUpdate lists (-1: not in it).
  long phaseSlot_[3] = {-1, -1, -1};
};

}  // namespace tri
