/*
 * Owns a scene's objects and drives their life: creation, activation, the per-frame callbacks,
 * delayed calls, removal and copying. Objects sit in objects_, while names, component types and
 * update phases are indexed by raw pointers that removal must clear before memory is freed.
 * Removal is queued by destroy and carried out by processRemovals, which leaves null slots behind
 * and closes them afterwards. Copies of a template take a second path: on removal park may keep
 * them, and the next instantiate of the same template revives them in place of a new copyTree.
 * Callbacks may create, schedule or destroy while loops run, so loops go by index or over lists
 * set aside beforehand.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/EngineCore.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"

namespace tri {

namespace {
// The values index Behaviour::phaseSlot_ and the three-entry arrays in unregisterComponent, so
// their order must agree.
enum Phase { kFixed = 0, kUpdate = 1, kLate = 2 };

// Hands every object or component handle among c's fields (list elements too) to remap, which
// points it at the copy of what it named.
template <class Remap>
void remapHandleFields(Component& c, Remap& remap) {
  for (const FieldInfo* f : c.typeInfo().allFields()) {
    // The element kind is tested, not the field's own kind, because a list of handles has kind
    // List and only its element says what it holds.
    FieldKind k = f->element.kind;
    if (k != FieldKind::Object && k != FieldKind::Component) continue;
    void* value = f->address(c);
    if (f->kind == FieldKind::List) {
      for (std::size_t i = 0, n = f->listSize(value); i < n; ++i) remap(f->element.handle(f->listAt(value, i)));
    } else {
      remap(f->element.handle(value));
    }
  }
}
}

Scene::Scene(std::string name, int buildIndex, bool inert)
    : name_(std::move(name)), buildIndex_(buildIndex), inert_(inert) {
  // An inert scene gets no eager systems, and further down no phase lists, no awakening and no
  // delayed calls; its objects can still be found and copied.
  if (!inert_)
    for (auto factory : eagerFactories()) factory(*this);
}

Scene::~Scene() {
  // Callbacks run here, while all the objects still exist. If teardown was called earlier this
  // does nothing.
  teardown();
  // Every handle into this scene reads null before any memory goes away.
  for (auto& o : objects_) {
    if (!o) continue;
    for (auto& c : o->components_) c->detachHandles();
    o->transform_.detachHandles();
    o->detachHandles();
  }
  objects_.clear();
  // Kept copies were removed in full (callbacks run, handles detached); only their memory is left.
  pools_.clear();
  // Systems go after the objects and kept copies, so component destructors run while the systems
  // still exist.
  systems_.clear();
  systemOrder_.clear();
}

std::vector<void (*)(Scene&)>& Scene::eagerFactories() {
  // A function-local static, so the list exists for whichever static initializer asks first.
  static std::vector<void (*)(Scene&)> f;
  return f;
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& o = *owned;
  // Objects and components draw from the same counter, so a lower index means made or revived
  // earlier.
  o.creationIndex_ = nextCreation_++;
  objects_.push_back(std::move(owned));
  byName_.emplace(o.name_, &o);
  if (parent) {
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
    parent->hierarchyChanged();
  }
  // While a copy is being built the object stays inactive, so that placeCopy can activate the
  // finished tree in one go. Before the scene is live, awakeAll does the activation.
  if (live() && building_ == 0) o.activeInHierarchy_ = !parent || parent->gameObject().activeInHierarchy_;
  return o;
}

std::vector<GameObject*> Scene::rootObjects() const {
  std::vector<GameObject*> out;
  // Null slots belong to objects removed in the current processRemovals pass and not yet erased.
  for (const auto& o : objects_)
    if (o && !o->transform_.parent_) out.push_back(o.get());
  return out;
}

// Must be called after name_ has its new value. Several objects may share a name, so the old entry
// is picked out by address.
void Scene::nameChanged(GameObject& o, const std::string& oldName) {
  auto range = byName_.equal_range(oldName);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == &o) {
      byName_.erase(it);
      break;
    }
  byName_.emplace(o.name_, &o);
}

// Equal names have no useful order in the map, so the active object with the lowest creation index
// wins. With three of the same name at 4, 9 and 12, and 4 inactive, the result is 9.
Ptr<GameObject> Scene::findObject(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) return findPath(name);
  GameObject* best = nullptr;
  auto range = byName_.equal_range(std::string(name));
  for (auto it = range.first; it != range.second; ++it) {
    GameObject* o = it->second;
    if (o->activeInHierarchy_ && (!best || o->creationIndex_ < best->creationIndex_)) best = o;
  }
  return best;
}

// The first part must name a root and the rest is left to Transform::find: for "A/B/C" the root is
// "A" and the search below it is for "B/C". Unlike findObject by plain name, inactive roots count
// here. The first root with a matching name decides, even when the rest of the path is not found
// under it.
Ptr<GameObject> Scene::findPath(std::string_view path) const {
  if (path.empty()) return nullptr;
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (const auto& o : objects_) {
    if (!o || o->transform_.parent_ || o->name_ != first) continue;
    if (slash == std::string_view::npos) return o.get();
    Transform* t = o->transform_.find(path.substr(slash + 1));
    return t ? &t->gameObject() : nullptr;
  }
  return nullptr;
}

bool Scene::isFindable(const Component& c) { return c.gameObject().activeInHierarchy(); }

// Lists the component under its own type and its reflected bases, so a lookup by a base type finds
// derived components without a scan.
void Scene::registerComponent(Component& c) {
  c.creationIndex_ = nextCreation_++;
  // Changes with each registration, removal and teardown, so a result remembered with an older
  // number can be recognised as stale.
  ++findVersion_;
  for (const TypeInfo* t = &c.typeInfo(); t && t->base(); t = t->base()) {
    // Component and Behaviour themselves are not worth a list: nobody looks them up by type.
    if (!t->base()->base() && t->name() == "Behaviour") break;
    registries_[t->cppType()].push_back(&c);
  }
  // Placed after the type lists, so components of an inert scene can be looked up by type but get
  // no update callbacks.
  if (inert_) return;
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    const TypeInfo& t = c.typeInfo();
    // The slot remembers the position in the list, so removal can blank the entry without
    // searching.
    if (t.hasFixedUpdate) b->phaseSlot_[kFixed] = static_cast<long>(fixedList_.size()), fixedList_.push_back(b);
    if (t.hasUpdate) b->phaseSlot_[kUpdate] = static_cast<long>(updateList_.size()), updateList_.push_back(b);
    if (t.hasLateUpdate) b->phaseSlot_[kLate] = static_cast<long>(lateList_.size()), lateList_.push_back(b);
  }
}

// Keeps the order of the remaining entries. Positions shift, so it suits the type lists, whose
// positions nobody stores, and not the phase lists.
void Scene::compact(Registry& r, std::size_t& holes) {
  r.erase(std::remove(r.begin(), r.end(), nullptr), r.end());
  holes = 0;
}

void Scene::unregisterComponent(Component& c) {
  ++findVersion_;
  for (const TypeInfo* t = &c.typeInfo(); t && t->base(); t = t->base()) {
    auto it = registries_.find(t->cppType());
    if (it == registries_.end()) continue;
    auto& list = it->second;
    // Newest first: short-lived objects (bullets, effects) sit at the back.
    for (auto i = list.size(); i-- > 0;)
      if (list[i] == &c) {
        // Blanked, not erased, so the positions of the other entries hold until the list is
        // compacted.
        list[i] = nullptr;
        auto& holes = registryHoles_[t->cppType()];
        // Compacts when there are at least 33 holes and they make up more than half of the list:
        // 33 holes in 65 entries trigger it (66 > 65), 33 in 66 do not. The cost is thus spread
        // over many removals.
        if (++holes > 32 && holes * 2 > list.size()) compact(list, holes);
        break;
      }
  }
  // Phase lists are only blanked here. A phase loop may be running over them by index, and closing
  // gaps means renumbering phaseSlot_, so that is left to processRemovals.
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    std::vector<Behaviour*>* lists[3] = {&fixedList_, &updateList_, &lateList_};
    std::size_t* holes[3] = {&fixedHoles_, &updateHoles_, &lateHoles_};
    for (int p = 0; p < 3; ++p) {
      long slot = b->phaseSlot_[p];
      // A negative slot means the behaviour is not in that phase's list.
      if (slot < 0) continue;
      (*lists[p])[static_cast<std::size_t>(slot)] = nullptr;
      b->phaseSlot_[p] = -1;
      ++*holes[p];
    }
  }
}

// A behaviour switched off and on before its Start may be queued twice; runStarts skips the second
// entry because started_ is set by then.
void Scene::componentBecameLive(Behaviour& b) {
  if (!b.started_) pendingStart_.emplace_back(&b);
}

void Scene::reportCallbackError(const Component& owner, const char* what, const char* message) {
  Debug::logError("error: " + std::string(what) + " of " + owner.typeInfo().name() + " on '" +
                  owner.gameObject().path() + "': " + message);
}

void Scene::awakeAll() {
  if (awoken_ || inert_) return;
  // Set before any activation, so a nested call returns at once.
  awoken_ = true;
  // rootObjects returns a separate list, so roots created by callbacks during this loop do not
  // disturb it. Systems hear of the load after all these roots have been activated.
  for (GameObject* root : rootObjects())
    if (root->activeSelf_) root->setHierarchyActive(true);
  for (auto& s : systemOrder_) s->sceneLoaded();
}

void Scene::runStarts() {
  if (!live() || pendingStart_.empty()) return;
  // Two lists swapped in turn: starts asked for during these Start calls wait for the next round,
  // and neither list gives its storage back.
  startBatch_.clear();
  startBatch_.swap(pendingStart_);
  for (auto& h : startBatch_) {
    Behaviour* b = h.get();
    // An entry whose behaviour is gone or not live is dropped. If it becomes live again,
    // componentBecameLive queues it anew.
    if (!b || b->started_ || !b->live_) continue;
    // Marked before the call, so switching the behaviour off and on inside its own Start does not
    // queue a second one.
    b->started_ = true;
    guarded(*b, "Start", [&] { b->Start(); });
  }
  startBatch_.clear();
}

void Scene::runFixedUpdate(float dt) {
  if (!live()) return;
  // The count is taken once, so behaviours added by these callbacks wait for the next step. The
  // list is indexed afresh each time because adding may move its storage.
  const std::size_t n = fixedList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = fixedList_[i];
    if (b && b->live_ && b->started_) guarded(*b, "FixedUpdate", [&] { b->FixedUpdate(); });
  }
  // Systems step after the behaviours, so they see what this step's FixedUpdate calls changed.
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->fixedStep(dt);
}

void Scene::runUpdate(float) {
  if (!live()) return;
  const std::size_t n = updateList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = updateList_[i];
    // A live behaviour whose Start has not run yet is passed over, so runStarts must come first
    // for it to take part in this frame.
    if (b && b->live_ && b->started_) guarded(*b, "Update", [&] { b->Update(); });
  }
}

void Scene::runLateUpdate(float dt) {
  if (!live()) return;
  // Systems act on both sides of the LateUpdate calls: afterUpdate sees the results of Update,
  // afterLateUpdate those of LateUpdate as well.
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->afterUpdate(dt);
  const std::size_t n = lateList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = lateList_[i];
    if (b && b->live_ && b->started_) guarded(*b, "LateUpdate", [&] { b->LateUpdate(); });
  }
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->afterLateUpdate(dt);
}

// Keeps a pointer to the CallInfo, so the type's operations must not be added to while calls are
// waiting.
void Scene::schedule(Behaviour& b, const CallInfo& call, double due) {
  if (tornDown_ || inert_) return;
  delayed_.push(Delayed{due, delayedSeq_++, Handle<Behaviour>(&b), &call});
}

void Scene::runDelayedCalls(double now) {
  if (!live()) return;
  // Marks what was scheduled before this run. If the counter stands at 7, calls 0 to 6 may run,
  // and one scheduled by them gets 7 and is set aside even when already due. Without this, a call
  // that schedules itself with no delay would keep the loop going forever.
  const std::uint64_t limit = delayedSeq_;
  std::vector<Delayed> later;
  // live() is asked again each round because a callback may end the scene.
  while (!delayed_.empty() && delayed_.top().due <= now && live()) {
    Delayed d = delayed_.top();
    delayed_.pop();
    // Scheduled during this phase: it waits for the next frame's check.
    if (d.seq >= limit) {
      later.push_back(std::move(d));
      continue;
    }
    Behaviour* b = d.target.get();
    if (!b) continue;
    guarded(*b, d.call->name.c_str(), [&] { d.call->fn(*b, CallArg{}); });
  }
  // Put back with their old due time and number, so they can run in the next pass.
  for (auto& d : later) delayed_.push(std::move(d));
}

// Queues the removal; callbacks and freeing happen in processRemovals. The object therefore stays
// usable for the rest of the calling code.
void Scene::destroy(GameObject& object, float delay) {
  if (&object.scene() != this) return;
  double now = EngineCore::tryCurrent() ? EngineCore::current().clock().time : 0.0;
  // Written this way round so that zero, negative and NaN delays all mean now. Only these mark the
  // object at once: with a delay of 2 at time 10 it is due at 12 and stays unmarked until then.
  if (!(delay > 0)) {
    object.destroyMarked_ = true;
    delay = 0;
  }
  removals_.push_back(PendingRemoval{now + delay, HandleBase(&object), true});
}

void Scene::destroy(Component& component, float delay) {
  if (&component.scene() != this) return;
  // The Transform is a member of its object and not an entry in components_, so it cannot be
  // removed by itself.
  if (dynamic_cast<Transform*>(&component)) {
    Debug::logError("destroy: the Transform of '" + component.gameObject().path() +
                    "' cannot be removed; destroy the object instead");
    return;
  }
  double now = EngineCore::tryCurrent() ? EngineCore::current().clock().time : 0.0;
  if (!(delay > 0)) {
    component.destroyMarked_ = true;
    delay = 0;
  }
  removals_.push_back(PendingRemoval{now + delay, HandleBase(&component), false});
}

namespace {
// Children come before their parent, which gives both the order of the removal callbacks and the
// order of freeing.
void collectPostOrder(GameObject& o, std::vector<GameObject*>& out) {
  for (Transform* c : o.transform().children()) collectPostOrder(c->gameObject(), out);
  out.push_back(&o);
}
}  // namespace

// Works in three stages: callbacks for the whole tree, then an attempt to keep the copy, then
// unlinking and freeing. No object is unlinked until all callbacks have run, so OnDestroy still
// sees its parents, children and siblings.
void Scene::removeNow(GameObject& root) {
  // A member, so its storage is reused. Callbacks that call destroy only add to the queue and do
  // not refill it during the loop.
  std::vector<GameObject*>& doomed = doomed_;
  doomed.clear();
  collectPostOrder(root, doomed);
  for (GameObject* o : doomed) {
    o->destroyMarked_ = true;
    // By index with the size read each time, because a callback may add components to the object.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(o->components_[i].get());
      if (!b) continue;
      if (b->live_) {
        b->live_ = false;
        guarded(*b, "OnDisable", [&] { b->OnDisable(); });
      }
      // OnDestroy is for behaviours that were awoken; one that was never active goes without it.
      if (b->awoken_) guarded(*b, "OnDestroy", [&] { b->OnDestroy(); });
    }
  }
  if (park(root)) return;
  root.transform_.detachFromParent();
  for (GameObject* o : doomed) {
    for (auto& c : o->components_) {
      // Lists and handles are cleared while the memory is still there, since both refer to the
      // component by address.
      unregisterComponent(*c);
      c->detachHandles();
    }
    o->transform_.detachHandles();
    o->detachHandles();
    o->activeInHierarchy_ = false;
    auto range = byName_.equal_range(o->name_);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == o) {
        byName_.erase(it);
        break;
      }
  }
  // Free children before parents: a child's transform must not outlive its parent's list.
  for (GameObject* o : doomed) {
    o->transform_.children_.clear();
    o->transform_.parent_ = nullptr;
    // Newest first: what gets removed is mostly what was made recently.
    for (auto i = objects_.size(); i-- > 0;)
      if (objects_[i].get() == o) {
        // Leaves a null slot; processRemovals erases the empty slots once after the whole batch.
        objects_[i].reset();
        break;
      }
  }
}

void Scene::removeComponentNow(Component& c) {
  GameObject& o = c.gameObject();
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    if (b->live_) {
      b->live_ = false;
      guarded(*b, "OnDisable", [&] { b->OnDisable(); });
    }
    if (b->awoken_) guarded(*b, "OnDestroy", [&] { b->OnDestroy(); });
  }
  // Must precede the erase below, which frees the component while the type and phase lists would
  // still point to it.
  unregisterComponent(c);
  c.detachHandles();
  auto& list = o.components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == &c) {
      list.erase(it);
      break;
    }
}

void Scene::processRemovals(double now) {
  if (removals_.empty()) return;
  std::vector<PendingRemoval>& due = removalsDue_;
  due.clear();
  removalsKept_.clear();
  // Splits the queue before any callback runs. A destroy called from OnDisable or OnDestroy goes
  // into removals_ and waits for the next pass, so the batch being walked does not change.
  for (auto& r : removals_) (r.due <= now ? due : removalsKept_).push_back(std::move(r));
  removals_.swap(removalsKept_);
  removalsKept_.clear();
  bool removedObject = false;
  for (auto& r : due) {
    Object* target = r.target.rawObject();
    // Already removed earlier in the batch, for example a child whose parent was destroyed in the
    // same frame, or an object destroyed twice.
    if (!target) continue;
    // The flag was set by the matching destroy overload and decides which cast is right.
    if (r.isObject) {
      removeNow(*static_cast<GameObject*>(target));
      removedObject = true;
    } else {
      removeComponentNow(*static_cast<Component*>(target));
    }
  }
  due.clear();
  if (removedObject) {
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    // Later removals of what is gone now (a bullet's lifetime after its hit) would only be skipped;
    // dropping them lets a kept copy take up its old handles' anchors again.
    removals_.erase(std::remove_if(removals_.begin(), removals_.end(),
                                   [](const PendingRemoval& r) { return !r.target.rawObject(); }),
                    removals_.end());
  }
  auto compactPhase = [](std::vector<Behaviour*>& list, std::size_t& holes, int phase) {
    // Compacts from 64 holes on, once they are at least a quarter of the list: 64 holes in 256
    // entries do, in 257 they do not.
    if (holes < 64 || holes * 4 < list.size()) return;
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    // Entries have moved, so their stored slots must be rewritten, or a later removal would blank
    // another behaviour. For the same reason this must not run inside a phase loop.
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->phaseSlot_[phase] = static_cast<long>(i);
    holes = 0;
  };
  compactPhase(fixedList_, fixedHoles_, kFixed);
  compactPhase(updateList_, updateHoles_, kUpdate);
  compactPhase(lateList_, lateHoles_, kLate);
}

void Scene::teardown() {
  if (tornDown_) return;
  tearingDown_ = true;
  bool wasLive = live();
  while (!delayed_.empty()) delayed_.pop();
  removals_.clear();
  pendingStart_.clear();
  if (wasLive) {
    // Systems are told first, while the objects are still in place and their OnDisable has not
    // run.
    for (auto& s : systemOrder_) s->teardown();
    // Two passes as on any unload: every OnDisable first, then every OnDestroy.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      GameObject* o = objects_[i].get();
      if (!o) continue;
      for (std::size_t k = 0; k < o->components_.size(); ++k) {
        auto* b = dynamic_cast<Behaviour*>(o->components_[k].get());
        if (b && b->live_) {
          b->live_ = false;
          guarded(*b, "OnDisable", [&] { b->OnDisable(); });
        }
      }
    }
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      GameObject* o = objects_[i].get();
      if (!o) continue;
      for (std::size_t k = 0; k < o->components_.size(); ++k) {
        auto* b = dynamic_cast<Behaviour*>(o->components_[k].get());
        if (b && b->awoken_) guarded(*b, "OnDestroy", [&] { b->OnDestroy(); });
      }
    }
  }
  // From here on schedule refuses new calls. The queue is drained once more because OnDisable and
  // OnDestroy could still add to it.
  tornDown_ = true;
  while (!delayed_.empty()) delayed_.pop();
  // Objects are only marked inactive here; the destructor frees them.
  for (auto& o : objects_)
    if (o) o->activeInHierarchy_ = false;
  ++findVersion_;
}

// Copies in two passes: first all objects with their raw field values, then the references. A
// field may name an object further down the tree, whose copy does not exist during the first pass.
GameObject& Scene::copyTree(const GameObject& original, Transform* parent) {
  ++building_;
  std::unordered_map<const Object*, Object*> map;
  std::vector<std::pair<const Component*, Component*>> copied;
  struct Copier {
    Scene& scene;
    std::unordered_map<const Object*, Object*>& map;
    std::vector<std::pair<const Component*, Component*>>& copied;
    GameObject& copy(const GameObject& src, Transform* parent) {
      GameObject& dst = scene.createObject(src.name(), parent);
      dst.tag_ = src.tag_;
      dst.layer_ = src.layer_;
      dst.activeSelf_ = src.activeSelf_;
      dst.transform_.localPosition_ = src.transform_.localPosition_;
      dst.transform_.localRotation_ = src.transform_.localRotation_;
      dst.transform_.localScale_ = src.transform_.localScale_;
      // The local values were written directly, so the world pose must be worked out again.
      dst.transform_.worldDirty_ = true;
      map[&src] = &dst;
      map[&src.transform_] = &dst.transform_;
      for (const auto& c : src.components_) {
        const TypeInfo& type = c->typeInfo();
        Component& nc = dst.attach(type.create(), type, false);
        if (auto* sb = dynamic_cast<const Behaviour*>(c.get())) static_cast<Behaviour&>(nc).enabled_ = sb->enabled_;
        // Handles copied here still name the original's objects until the remap below. The
        // const_cast is needed because address takes a mutable component; the source is only read.
        for (const FieldInfo* f : type.allFields()) f->copy(f->address(nc), f->address(const_cast<Component&>(*c)));
        map[c.get()] = &nc;
        copied.emplace_back(c.get(), &nc);
      }
      for (const Transform* child : src.transform_.children_) copy(child->gameObject(), &dst.transform_);
      return dst;
    }
  } copier{*this, map, copied};
  GameObject& root = copier.copy(original, parent);
  // References that pointed inside the original tree now point inside the copy.
  auto remap = [&](HandleBase* h) {
    // A target that is not in the map lies outside the copied tree, so that reference is left as
    // it is.
    auto it = map.find(h->rawObject());
    if (it != map.end()) h->rebind(it->second);
  };
  for (auto& [src, dst] : copied) remapHandleFields(*dst, remap);
  --building_;
  return root;
}

namespace {
void placeCopy(Scene& scene, GameObject& root, const Vector3& position, const Quaternion& rotation,
               Transform* parent, void (GameObject::*activate)(bool)) {
  // The pose is set before activation, so the callbacks that activation triggers find the copy in
  // its final place.
  root.transform().setWorldPoseFrom(position, rotation, nullptr);
  if (scene.live()) {
    bool parentActive = !parent || parent->gameObject().activeInHierarchy();
    // A copy that is itself switched off, or sits under an inactive parent, stays inactive until
    // that changes.
    if (root.activeSelf() && parentActive) (root.*activate)(true);
  }
}
}  // namespace

GameObject& Scene::instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
  // No origin_ is set on this path, so such a copy is freed on removal and not kept.
  GameObject& root = copyTree(original, parent);
  placeCopy(*this, root, position, rotation, parent, &GameObject::setHierarchyActive);
  return root;
}

GameObject& Scene::instantiate(const TemplateRef& t, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
  if (!t) throwMissingReference("instantiate: the template is not set");
  // A kept copy is used only in a live scene; otherwise, or when none is left, a new tree is
  // built.
  GameObject* root = live() ? revive(*t.get(), parent) : nullptr;
  if (!root) {
    root = &copyTree(t.get()->root(), parent);
    // Marks the root as a copy of this template, which is what park looks for when the copy is
    // removed.
    if (!inert_) root->origin_ = t.shared();
  }
  placeCopy(*this, *root, position, rotation, parent, &GameObject::setHierarchyActive);
  return *root;
}

std::size_t Scene::pooledCopies(const TemplateRef& t) const {
  auto it = t ? pools_.find(t.get()) : pools_.end();
  return it == pools_.end() ? 0 : it->second.ready.size();
}

namespace {
// An object, its transform and its components, then its children's the same way: the order in
// which a kept copy's objects stand for its template's.
void listObjects(const GameObject& o, std::vector<std::pair<const Object*, std::size_t>>& out) {
  // The second value is the position in the walk. An object with two components takes 0, its
  // transform 1, the components 2 and 3, and its first child starts at 4. reviveNode fills
  // poolObjects_ in the same order, so the two must be changed together.
  out.emplace_back(&o, out.size());
  out.emplace_back(&o.transform(), out.size());
  for (const auto& c : o.components()) out.emplace_back(c.get(), out.size());
  for (const Transform* child : o.transform().children()) listObjects(child->gameObject(), out);
}
}  // namespace

// The copy still has the template's shape (the same children and the same component types, node by
// node), so putting every value back from the template restores it whole. Gathers the copy's
// objects in the template's order into poolNodes_.
bool Scene::matchesTemplate(GameObject& copy, const GameObject& original) {
  const auto& mine = copy.components_;
  const auto& theirs = original.components_;
  // Equal counts are checked first, so the index loops below stay in range on both sides.
  if (&copy.scene() != this || mine.size() != theirs.size() ||
      copy.transform_.children_.size() != original.transform_.children_.size())
    return false;
  for (std::size_t i = 0; i < mine.size(); ++i)
    if (&mine[i]->typeInfo() != &theirs[i]->typeInfo() || !mine[i]->typeInfo().reusable()) return false;
  // Parent before children, the order in which reviveNode later walks the template. After a failed
  // match the list is only partly filled, and park clears it before the next use.
  poolNodes_.push_back(&copy);
  for (std::size_t i = 0; i < copy.transform_.children_.size(); ++i)
    if (!matchesTemplate(copy.transform_.children_[i]->gameObject(), original.transform_.children_[i]->gameObject()))
      return false;
  return true;
}

// Instead of freeing a removed template copy (its OnDisable/OnDestroy have run): takes it out of
// every list as removal does, puts each component back into its constructed state and keeps the
// objects for the next copy of the template. False (nothing done) when the copy cannot be kept.
bool Scene::park(GameObject& root) {
  // Only the root of a template copy has an origin, so plain objects and children removed by
  // themselves are turned away here.
  if (!root.origin_ || inert_ || tornDown_) return false;
  const TemplateAsset& t = *root.origin_;
  auto it = pools_.find(&t);
  // The pool is full; the caller then frees the copy as usual.
  if (it != pools_.end() && it->second.ready.size() >= kMaxPooledCopies) return false;
  poolNodes_.clear();
  if (!matchesTemplate(root, t.root())) return false;
  if (it == pools_.end()) {
    it = pools_.emplace(&t, TemplatePool{}).first;
    // Shared ownership keeps the template alive, so the map key and the addresses in sources stay
    // valid as long as the pool does.
    it->second.asset = root.origin_;
    listObjects(t.root(), it->second.sources);
    // Sorted by address so that revive can find a template object by binary search.
    std::sort(it->second.sources.begin(), it->second.sources.end());
  }
  TemplatePool& pool = it->second;
  PooledCopy copy;
  // A shell is an emptied PooledCopy whose vectors still have their storage, handed back by
  // revive.
  if (!pool.shells.empty()) {
    copy = std::move(pool.shells.back());
    pool.shells.pop_back();
  }
  root.transform_.detachFromParent();
  for (GameObject* o : poolNodes_) {
    for (auto& c : o->components_) {
      // Must come before the remake below, which resets phaseSlot_ and with it the knowledge of
      // where the behaviour is listed.
      unregisterComponent(*c);
      c->detachHandles();
    }
    o->transform_.detachHandles();
    o->detachHandles();
    o->activeInHierarchy_ = false;
    o->destroyMarked_ = false;
    NameEntry entry;
    auto range = byName_.equal_range(o->name_);
    for (auto e = range.first; e != range.second; ++e)
      if (e->second == o) {
        // Takes the map node out whole, so that revive can put it back under the right name
        // without a new allocation.
        entry = byName_.extract(e);
        break;
      }
    // Added even when empty, so that names and nodes keep matching indexes.
    copy.names.push_back(std::move(entry));
    for (auto& c : o->components_) {
      Component& component = *c;
      const TypeInfo& type = component.typeInfo();
      // The anchor outlives the remake: handles made before still point at it (and read null).
      std::shared_ptr<Anchor> anchor = std::move(static_cast<Object&>(component).anchor_);
      type.remake(component);
      static_cast<Object&>(component).anchor_ = std::move(anchor);
      // The remake ran the default constructor, which knows neither the owner nor the type, so
      // both are set again. Field values follow in reviveNode.
      component.owner_ = o;
      component.type_ = &type;
    }
    o->transform_.children_.clear();
    o->transform_.parent_ = nullptr;
    o->transform_.listeners_.clear();
    for (auto i = objects_.size(); i-- > 0;)
      if (objects_[i].get() == o) {
        // The object keeps its address; objects_ is left with a null slot that processRemovals
        // erases.
        copy.nodes.push_back(std::move(objects_[i]));
        break;
      }
  }
  pool.ready.push_back(std::move(copy));
  return true;
}

// A kept copy of `t` made over into a fresh one, exactly as copyTree makes it (creation order,
// names, registries, field values, references inside remapped), not yet active; null when none is kept.
GameObject* Scene::revive(const TemplateAsset& t, Transform* parent) {
  auto it = pools_.find(&t);
  if (it == pools_.end() || it->second.ready.empty()) return nullptr;
  TemplatePool& pool = it->second;
  PooledCopy copy = std::move(pool.ready.back());
  pool.ready.pop_back();
  GameObject* root = copy.nodes.front().get();
  // Counts as building, like copyTree, so objects created meanwhile do not become active on their
  // own.
  ++building_;
  poolObjects_.clear();
  // reviveNode reads the copy and its position through these members, and the copy is a local, so
  // the pointer is cleared right after the walk.
  reviving_ = &copy;
  reviveAt_ = 0;
  reviveNode(t.root(), parent);
  reviving_ = nullptr;
  root->origin_ = pool.asset;
  auto remap = [&](HandleBase* h) {
    const Object* target = h->rawObject();
    if (!target) return;
    // Zero is the smallest possible position, so the search lands on the target's own entry if
    // there is one. A field naming the template's root transform, position 1, is then bound to
    // poolObjects_[1]. Targets outside the template stay as they are.
    auto found = std::lower_bound(pool.sources.begin(), pool.sources.end(), std::make_pair(target, std::size_t(0)));
    if (found != pool.sources.end() && found->first == target) h->rebind(poolObjects_[found->second]);
  };
  // Runs after the whole tree is back, since a field may name an object that comes later in the
  // walk.
  for (Object* o : poolObjects_) {
    auto* c = dynamic_cast<Component*>(o);
    if (c && !dynamic_cast<Transform*>(c)) remapHandleFields(*c, remap);
  }
  --building_;
  // The objects and names have moved into the scene. What goes back as a shell is the storage of
  // the two vectors.
  copy.nodes.clear();
  copy.names.clear();
  pool.shells.push_back(std::move(copy));
  return root;
}

// Walks the template in the order matchesTemplate used, so reviveAt_ picks the kept object that
// stands for src.
void Scene::reviveNode(const GameObject& src, Transform* parent) {
  std::unique_ptr<GameObject>& slot = reviving_->nodes[reviveAt_];
  NameEntry& entry = reviving_->names[reviveAt_];
  const bool isRoot = reviveAt_ == 0;
  ++reviveAt_;
  // Refers to the object and not to the slot, so it stays valid when ownership moves into objects_
  // below.
  GameObject& o = *slot;
  o.creationIndex_ = nextCreation_++;
  objects_.push_back(std::move(slot));
  o.name_ = src.name_;
  if (entry) {
    // The copy may have been renamed before it was removed, so the key is set to the template's
    // name while the node is outside the map.
    entry.key() = o.name_;
    byName_.insert(std::move(entry));
  } else {
    byName_.emplace(o.name_, &o);
  }
  Transform& tr = o.transform_;
  if (parent) {
    tr.parent_ = parent;
    parent->children_.push_back(&tr);
    parent->hierarchyChanged();
    if (tr.listenedBelow_) Transform::markListened(parent);
  }
  o.tag_ = src.tag_;
  o.layer_ = src.layer_;
  o.activeSelf_ = src.activeSelf_;
  // Stays inactive until placeCopy has set the pose and activates the root.
  o.activeInHierarchy_ = false;
  o.destroyMarked_ = false;
  // A child may have come from a template of its own and taken the place of a matching one. Here
  // it is an ordinary part of this copy, as in copyTree, where only the root gets an origin.
  if (!isRoot) o.origin_.reset();
  tr.localPosition_ = src.transform_.localPosition_;
  tr.localRotation_ = src.transform_.localRotation_;
  tr.localScale_ = src.transform_.localScale_;
  tr.worldDirty_ = true;
  static_cast<Object&>(o).reviveHandles();
  static_cast<Object&>(tr).reviveHandles();
  poolObjects_.push_back(&o);
  poolObjects_.push_back(&tr);
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    const Component& sc = *src.components_[i];
    // Gives a new creation index and fresh places in the type and phase lists, as for a newly made
    // component.
    registerComponent(c);
    if (auto* b = dynamic_cast<Behaviour*>(&c)) b->enabled_ = static_cast<const Behaviour&>(sc).enabled_;
    // Handle fields now name the template's objects; revive points them into this copy afterwards.
    for (const FieldInfo* f : c.typeInfo().allFields()) f->copy(f->address(c), f->address(const_cast<Component&>(sc)));
    static_cast<Object&>(c).reviveHandles();
    poolObjects_.push_back(&c);
  }
  // Children are attached in the template's order, which also rebuilds the children_ list that
  // park cleared.
  for (const Transform* child : src.transform_.children_) reviveNode(child->gameObject(), &tr);
}

}  // namespace tri
