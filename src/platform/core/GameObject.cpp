/*
 * Carries a scene node through naming, activation and the attaching of components. activeSelf_
 * holds what was asked for the object itself, while activeInHierarchy_ holds the effective state,
 * which also depends on the parent and on a live scene. A change of the effective state runs this
 * object's behaviour callbacks first and then recurses into its children. Components attached to
 * an active object go through the same wake(), so Awake comes before OnEnable on both paths.
 */
#include "platform/core/GameObject.h"

#include <algorithm>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace tri {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
  transform_.owner_ = this;
  transform_.type_ = &typeOf<Transform>();
}

GameObject::~GameObject() {
  // Components go first: their destructors may still look at the transform.
  components_.clear();
  transform_.detachHandles();
}

void GameObject::setName(std::string name) {
  if (name == name_) return;
  std::string old = std::move(name_);
  name_ = std::move(name);
  if (transform_.parent_) transform_.parent_->hierarchyChanged();
  scene_->nameChanged(*this, old);
}

// Out-of-range layers are clamped: -3 becomes 0 and 40 becomes 31.
void GameObject::setLayer(int layer) { layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer); }

std::string GameObject::path() const {
  std::string p = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name_ + "/" + p;
  return p;
}

bool GameObject::destroyRequested() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (t->gameObject().destroyMarked_) return true;
  return false;
}

void GameObject::setTag(std::string tag) {
  tag_ = std::move(tag);
  scene_->findablesChanged();
}

void GameObject::setActive(bool active) {
  activeSelf_ = active;
  // Until the scene is live only the wish is recorded, and no callback runs.
  if (!scene_->live()) return;
  const Transform* p = transform_.parent();
  // Under an inactive parent this stays false, so no callback runs now; the stored activeSelf_ is
  // read when the parent becomes active.
  bool should = active && (!p || p->gameObject().activeInHierarchy_);
  if (should != activeInHierarchy_) setHierarchyActive(should);
}

void GameObject::setHierarchyActive(bool active) {
  if (activeInHierarchy_ == active) return;
  if (!scene_->live()) return;
  // Set before any callback, so a nested call asking for the same state returns early.
  activeInHierarchy_ = active;
  scene_->findablesChanged();
  if (active) {
    // Indexed, with the size read again each round, because Awake or OnEnable may add components
    // and reallocate the vector. One already woken by attach() is not enabled twice, as wake()
    // checks live_.
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i)
      if (auto* b = dynamic_cast<Behaviour*>(components_[i].get())) wake(*b);
  } else {
    for (std::size_t i = 0; i < components_.size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(components_[i].get());
      if (b && b->live_) {
        b->live_ = false;
        Scene::guarded(*b, "OnDisable", [&] { b->OnDisable(); });
      }
    }
  }
  // A callback above may have flipped this object again; children follow what holds now.
  bool now = activeInHierarchy_;
  // The children as they were before any of their callbacks ran; a few fit without the heap.
  const std::size_t n = transform_.children().size();
  if (n == 0) return;
  Transform* few[8];
  std::vector<Transform*> many;
  Transform** kids = few;
  if (n > std::size(few)) {
    many = transform_.children();
    kids = many.data();
  } else {
    std::copy(transform_.children().begin(), transform_.children().end(), few);
  }
  for (std::size_t i = 0; i < n; ++i) {
    GameObject& child = kids[i]->gameObject();
    child.setHierarchyActive(now && child.activeSelf_);
  }
}

void GameObject::wake(Behaviour& b) {
  if (!b.awoken_) {
    // Marked first, so re-entry from inside Awake cannot run it a second time.
    b.awoken_ = true;
    Scene::guarded(b, "Awake", [&] { b.Awake(); });
  }
  // Awake may have deactivated the object or disabled the component.
  if (b.enabled_ && activeInHierarchy_ && !b.live_) {
    b.live_ = true;
    scene_->componentBecameLive(b);
    Scene::guarded(b, "OnEnable", [&] { b.OnEnable(); });
  }
}

Component& GameObject::addComponent(const TypeInfo& type) {
  if (!type.instantiable()) throw ReflectionError("addComponent: type " + type.name() + " cannot be instantiated");
  return attach(type.create(), type, true);
}

Component& GameObject::attach(std::unique_ptr<Component> c, const TypeInfo& type, bool runLifecycle) {
  // Moving `c` into the list empties it; this reference to the heap object stays valid even when
  // the vector grows.
  Component& ref = *c;
  c->owner_ = this;
  c->type_ = &type;
  components_.push_back(std::move(c));
  scene_->registerComponent(ref);
  auto* b = dynamic_cast<Behaviour*>(&ref);
  if (runLifecycle && b && activeInHierarchy_) wake(*b);
  return ref;
}

}  // namespace tri
