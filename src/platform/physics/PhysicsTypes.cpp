#include <mutex>
#include <new>

#include "platform/EngineModules.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tri {

namespace physics_detail {
namespace {

constexpr std::size_t kKeptRecords = 4096;

// Never destroyed, so a component destroyed during the program's own exit still finds it.
template <class Record>
struct Kept {
  std::mutex lock;
  std::vector<std::unique_ptr<Record>> records;
  static Kept& get() {
    static Kept* kept = new Kept;
    return *kept;
  }
};

template <class Record>
std::unique_ptr<Record> take() {
  Kept<Record>& kept = Kept<Record>::get();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (kept.records.empty()) return nullptr;
  std::unique_ptr<Record> r = std::move(kept.records.back());
  kept.records.pop_back();
  return r;
}

template <class Record>
void put(std::unique_ptr<Record> r) {
  // One still in a world is left to die with its owner (never the case once removed).
  if (!r || r->world) return;
  Kept<Record>& kept = Kept<Record>::get();
  std::lock_guard<std::mutex> guard(kept.lock);
  if (kept.records.size() < kKeptRecords) kept.records.push_back(std::move(r));
}

}  // namespace

std::unique_ptr<BodyData> makeBodyData(Rigidbody& owner) {
  std::unique_ptr<BodyData> r = take<BodyData>();
  if (!r) return std::make_unique<BodyData>(owner);
  std::vector<ColliderData*> solids = std::move(r->solids), triggers = std::move(r->triggers);
  BodyData* p = r.release();
  p->~BodyData();
  r.reset(new (p) BodyData(owner));
  solids.clear();
  triggers.clear();
  r->solids = std::move(solids);
  r->triggers = std::move(triggers);
  return r;
}

void keepBodyData(std::unique_ptr<BodyData> record) { put(std::move(record)); }

std::unique_ptr<ColliderData> makeColliderData(Collider& owner) {
  std::unique_ptr<ColliderData> r = take<ColliderData>();
  if (!r) return std::make_unique<ColliderData>(owner);
  ColliderData* p = r.release();
  p->~ColliderData();
  r.reset(new (p) ColliderData(owner));
  return r;
}

void keepColliderData(std::unique_ptr<ColliderData> record) { put(std::move(record)); }

}  // namespace physics_detail

void registerPhysicsTypes() {
  TypeRegistry::add<Rigidbody, Behaviour>("Rigidbody");
  TypeRegistry::add<Collider, Behaviour>("Collider");
  TypeRegistry::add<BoxCollider, Collider>("BoxCollider");
  TypeRegistry::add<SphereCollider, Collider>("SphereCollider");
  TypeRegistry::add<CapsuleCollider, Collider>("CapsuleCollider");
  // Every live scene gets its world up front, so no system is ever added while the scene is
  // running the systems' steps.
  static const bool registered = [] {
    Scene::registerEagerSystem<PhysicsWorld>();
    return true;
  }();
  (void)registered;
}
}  // namespace tri
