#pragma once
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "GameObject.h"
#include "Reflection.h"

namespace tri {

// A per-scene subsystem (physics world, navigation, UI, ...). Created on first use through
// Scene::system<S>() or for every scene when registered with registerEagerSystem<S>().
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // After the scene is built and its active objects have had Awake/OnEnable.
  virtual void sceneLoaded() {}
  // Once per physics step of `dt` game seconds, after FixedUpdate of all components.
  virtual void fixedStep(float /*dt*/) {}
  // Every frame after Update and the due delayed calls (dt = Time::deltaTime()).
  virtual void afterUpdate(float /*dt*/) {}
  // Every frame after LateUpdate.
  virtual void afterLateUpdate(float /*dt*/) {}
  // Before the scene's components are torn down.
  virtual void teardown() {}

 protected:
  explicit SceneSystem(Scene& scene) : scene_(scene) {}
  Scene& scene_;
};

// Owns the game objects of one loaded scene (or of a template's prototype, which is inert: no
// callbacks run there) and runs their phases.
class Scene {
 public:
  Scene(std::string name, int buildIndex, bool inert = false);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool inert() const { return inert_; }
  // Callbacks run: the scene has been awoken and is neither inert nor torn down.
  bool live() const { return !inert_ && awoken_ && !tornDown_; }
  // True from the start of teardown(): the OnDisable calls of an unload are running (or have run).
  bool tearingDown() const { return tearingDown_; }

  // New active object at the origin, under `parent` or at the root. While the scene is live,
  // it takes part in the loop from the next phase on.
  GameObject& createObject(std::string name, Transform* parent = nullptr);
  std::vector<GameObject*> rootObjects() const;

  // An active object called `name`; with '/' in it, the object at that path from the root
  // (active or not). Null when none.
  Ptr<GameObject> findObject(std::string_view name) const;
  // The object at `path` from the root, active or not; null when none.
  Ptr<GameObject> findPath(std::string_view path) const;
  // First component of type T (or derived) on an active object, in creation order. O(1) per
  // registered type plus the inactive ones skipped; no walk of the scene.
  template <class T>
  Ptr<T> findFirst() const {
    const auto* list = registryFor(typeid(T));
    if (!list) return nullptr;
    for (Component* c : *list)
      if (c && isFindable(*c)) return static_cast<T*>(c);
    return nullptr;
  }
  // First component of type T on an active object, in creation order, for which `pred` holds;
  // like findFirst, without making a list.
  template <class T, class Pred>
  Ptr<T> findFirstWhere(Pred&& pred) const {
    if (const auto* list = registryFor(typeid(T)))
      for (Component* c : *list)
        if (c && isFindable(*c) && pred(*static_cast<T*>(c))) return static_cast<T*>(c);
    return nullptr;
  }
  // Raised by everything that can change what a find answers: a component added or removed, enabled
  // or disabled, an object activated, deactivated or retagged. A lookup asked many times a frame may
  // keep its answer while this stays the same.
  std::uint64_t findVersion() const { return findVersion_; }
  void findablesChanged() { ++findVersion_; }
  // Camera::main's last answer in this scene, good while its version is findVersion().
  struct KeptFind {
    std::uint64_t version = 0;
    Component* found = nullptr;
  };
  KeptFind& keptMainCamera() const { return keptMainCamera_; }

  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> out;
    findAll(out);
    return out;
  }
  // The same into `out` (cleared first), reusing its storage: no allocation for a list asked for
  // every frame once it has grown to size.
  template <class T>
  void findAll(std::vector<T*>& out) const {
    out.clear();
    if (const auto* list = registryFor(typeid(T)))
      for (Component* c : *list)
        if (c && isFindable(*c)) out.push_back(static_cast<T*>(c));
  }

  // Marks for removal at the end of the frame, or once `delay` seconds of game time have passed.
  // Marking twice is harmless.
  void destroy(GameObject& object, float delay = 0);
  void destroy(Component& component, float delay = 0);

  // Deep copy of a template's root (or of any object) into this scene; references inside the
  // copied tree are remapped to the copy. Awake/OnEnable run inside, Start before its first Update.
  // A template's copy, once removed, is kept (its objects and components put back into the state a
  // fresh copy has) and handed out again by the next instantiate of that template, so bullets and
  // effects copied many times a second cost no allocation in the steady state. The revived copy
  // is a new object in every observable way: new creation order, Awake, OnEnable and Start run
  // again, and handles to the removed one read null. A copy whose tree was changed (components or
  // children added or removed) is freed instead.
  GameObject& instantiate(const TemplateRef& t, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  GameObject& instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);
  // Copy without running any callback (used by the loader to embed templates).
  GameObject& copyTree(const GameObject& original, Transform* parent);

  template <class S>
  S& system() {
    auto it = systems_.find(typeid(S));
    if (it != systems_.end()) return static_cast<S&>(*it->second);
    auto owned = std::unique_ptr<SceneSystem>(new S(*this));
    S& ref = static_cast<S&>(*owned);
    systems_.emplace(typeid(S), owned.get());
    systemOrder_.push_back(std::move(owned));
    return ref;
  }
  template <class S>
  S* findSystem() const {
    auto it = systems_.find(typeid(S));
    return it == systems_.end() ? nullptr : static_cast<S*>(it->second);
  }
  template <class S>
  static void registerEagerSystem() {
    eagerFactories().push_back([](Scene& s) { s.system<S>(); });
  }

  // Engine side: the loop drives these.
  void awakeAll();  // first activation of a freshly built scene, then SceneSystem::sceneLoaded
  void runStarts();
  void runFixedUpdate(float dt);
  void runUpdate(float dt);
  void runDelayedCalls(double now);
  void runLateUpdate(float dt);
  void processRemovals(double now);
  void teardown();  // OnDisable/OnDestroy of everything, drops delayed calls; idempotent

  void schedule(Behaviour& b, const CallInfo& call, double due);
  std::size_t pendingDelayedCalls() const { return delayed_.size(); }
  std::size_t objectCount() const { return objects_.size(); }
  // Removed copies of template `t` kept for reuse (see instantiate).
  std::size_t pooledCopies(const TemplateRef& t) const;
  // At most this many removed copies of one template are kept.
  static constexpr std::size_t kMaxPooledCopies = 512;

  // Runs `fn` for one callback of `owner`; a thrown error becomes one logged line naming it.
  template <class F>
  static void guarded(const Component& owner, const char* what, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      reportCallbackError(owner, what, e.what());
    }
  }
  static void reportCallbackError(const Component& owner, const char* what, const char* message);

 private:
  friend class GameObject;
  friend class Behaviour;
  using Registry = std::vector<Component*>;

  const Registry* registryFor(std::type_index t) const {
    auto it = registries_.find(t);
    return it == registries_.end() ? nullptr : &it->second;
  }
  static bool isFindable(const Component& c);
  void registerComponent(Component& c);
  void unregisterComponent(Component& c);
  void componentBecameLive(Behaviour& b);
  void removeNow(GameObject& o);
  bool matchesTemplate(GameObject& copy, const GameObject& original);
  bool park(GameObject& root);
  GameObject* revive(const TemplateAsset& t, Transform* parent);
  void reviveNode(const GameObject& src, Transform* parent);
  void removeComponentNow(Component& c);
  void nameChanged(GameObject& o, const std::string& oldName);
  static std::vector<void (*)(Scene&)>& eagerFactories();
  static void compact(Registry& r, std::size_t& holes);

  std::string name_;
  int buildIndex_;
  bool inert_;
  bool tornDown_ = false;
  bool tearingDown_ = false;
  bool awoken_ = false;
  int building_ = 0;  // > 0 while copying a tree: new objects stay dormant until it is placed
  std::uint64_t nextCreation_ = 0;
  std::uint64_t findVersion_ = 1;
  mutable KeptFind keptMainCamera_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
  std::unordered_map<std::type_index, Registry> registries_;
  std::unordered_map<std::type_index, std::size_t> registryHoles_;
  std::unordered_multimap<std::string, GameObject*> byName_;
  std::vector<Behaviour*> fixedList_, updateList_, lateList_;
  std::size_t fixedHoles_ = 0, updateHoles_ = 0, lateHoles_ = 0;
  std::vector<Handle<Behaviour>> pendingStart_;

  struct Delayed {
    double due;
    std::uint64_t seq;
    Handle<Behaviour> target;
    const CallInfo* call;
    bool operator>(const Delayed& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  std::priority_queue<Delayed, std::vector<Delayed>, std::greater<Delayed>> delayed_;
  std::uint64_t delayedSeq_ = 0;

  struct PendingRemoval {
    double due;
    HandleBase target;
    bool isObject;
  };
  std::vector<PendingRemoval> removals_;
  std::vector<PendingRemoval> removalsDue_, removalsKept_;  // processRemovals' scratch, kept for its capacity
  std::vector<GameObject*> doomed_;
  std::vector<Handle<Behaviour>> startBatch_;

  // Removed copies of templates, ready to be handed out again (see instantiate).
  using NameEntry = std::unordered_multimap<std::string, GameObject*>::node_type;
  struct PooledCopy {
    std::vector<std::unique_ptr<GameObject>> nodes;  // the copy's objects, root first, in the template's order
    std::vector<NameEntry> names;                    // their entries of byName_, taken out whole
  };
  struct TemplatePool {
    std::shared_ptr<const TemplateAsset> asset;
    // Every object of the template (object, transform, components; node by node in copy order)
    // with its place in that order, sorted by address: remaps a copied reference to the copy.
    std::vector<std::pair<const Object*, std::size_t>> sources;
    std::vector<PooledCopy> ready;
    std::vector<PooledCopy> shells;  // emptied records, kept for their capacity
  };
  std::unordered_map<const TemplateAsset*, TemplatePool> pools_;
  std::vector<GameObject*> poolNodes_;  // scratch: a tree's objects in the template's order
  std::vector<Object*> poolObjects_;    // scratch: the revived objects in the template's order
  PooledCopy* reviving_ = nullptr;
  std::size_t reviveAt_ = 0;

  std::unordered_map<std::type_index, SceneSystem*> systems_;
  std::vector<std::unique_ptr<SceneSystem>> systemOrder_;
};

}  // namespace tri
