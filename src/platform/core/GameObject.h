#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Component.h"
#include "Reflection.h"
#include "Transform.h"

namespace tri {

// A node of the scene: name, tag, layer, active flag, a transform and ordered components.
// Owned by its Scene; create with Scene::createObject, remove with Scene::destroy.
class GameObject : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  // 0..31; layer 2 ("Ignore Raycast") is skipped by default ray casts.
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Takes effect at once: Awake/OnEnable or OnDisable run inside this call, in hierarchy order.
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  // "Parent/Child/This" from the scene root.
  std::string path() const;
  // True once Scene::destroy has been asked for this object or an ancestor.
  bool destroyRequested() const;

  // First component of type T (or derived) on this object; null when none.
  template <class T>
  Ptr<T> getComponent() const {
    for (const auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
  }
  // This object, then its ancestors.
  template <class T>
  Ptr<T> getComponentInParent() const;
  // This object, then its descendants depth-first (active ones unless includeInactive).
  template <class T>
  Ptr<T> getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

  // Adds a component of a registered type; Awake/OnEnable run at once when the object is active.
  template <class T>
  T& addComponent() {
    return static_cast<T&>(addComponent(typeOf<T>()));
  }
  Component& addComponent(const TypeInfo& type);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Transform;
  GameObject(Scene& scene, std::string name);
  void setHierarchyActive(bool active);
  // Awake once, then OnEnable when enabled, for a component of this active object.
  void wake(Behaviour& b);
  Component& attach(std::unique_ptr<Component> c, const TypeInfo& type, bool runLifecycle);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyMarked_ = false;
  std::uint64_t creationIndex_ = 0;
  // The template this object is the root of a copy of (Scene::instantiate); null otherwise.
  std::shared_ptr<const TemplateAsset> origin_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Ptr<T> Component::getComponent() const {
  return owner_->getComponent<T>();
}

template <class T>
Ptr<T> GameObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (auto p = t->gameObject().getComponent<T>()) return p;
  return nullptr;
}

template <class T>
Ptr<T> GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto p = getComponent<T>()) return p;
  for (Transform* c : transform_.children())
    if (auto p = c->gameObject().getComponentInChildren<T>(includeInactive)) return p;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* p : getComponents<T>()) out.push_back(p);
  for (Transform* c : transform_.children())
    for (T* p : c->gameObject().getComponentsInChildren<T>(includeInactive)) out.push_back(p);
  return out;
}

}  // namespace tri
