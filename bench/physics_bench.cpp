// Physics wrapper cost against the same work done with raw Bullet calls, in one run. Every case
// builds the same world twice (engine scene, raw Bullet world) from one seed: a 400 × 400 ground
// and 200 static boxes of 1–5 units. "allocs" is the number of heap allocations (operator new and
// Bullet's allocator) per iteration in steady state.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/runtime/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "support/AllocCounter.h"

namespace {
// Feeds Bullet's allocations into the counter that benchAllocations reads. The memory must come
// from malloc, because bulletFree gives it back with std::free.
void* bulletAlloc(size_t n) { return countedMalloc(n); }
void bulletFree(void* p) { std::free(p); }
}  // namespace

using namespace tri;

namespace {

constexpr float kDt = 0.02f;
// The rays use this seed plus 1 and the bullets plus 2, so changing how one list is drawn leaves
// the others as they were.
constexpr unsigned kSeed = 20240611;

// Holds full edge lengths. RawWorld::addStatic halves them for Bullet, while the engine's collider
// takes them whole.
struct StaticBox {
  Vector3 pos, size;
};

// The same scenery for both worlds: boxes on the x > 0 half, dynamic things on the x < 0 half.
std::vector<StaticBox> scenery() {
  std::mt19937 rng(kSeed);
  // With x from 5 and a half edge of 2.5 at most, no box comes nearer to x = 0 than 2.5. The
  // generator is seeded on each call, so both worlds receive the same list.
  std::uniform_real_distribution<float> size(1, 5), x(5, 195), z(-195, 195);
  std::vector<StaticBox> out;
  for (int i = 0; i < 200; ++i) {
    Vector3 s(size(rng), size(rng), size(rng));
    out.push_back({Vector3(x(rng), s.y / 2, z(rng)), s});
  }
  return out;
}

// Lays n spots on the smallest square grid that holds them. For 1,000 the side is 32 and the
// spacing 180 / 32 = 5.625, so x runs from -10 to about -184 and z from -90 to about 84. For 10
// the side is 4 and the spacing is capped at 6. A height of 1 stands a capsule 2 units tall on the
// ground.
std::vector<Vector3> capsuleSpots(int n) {
  std::vector<Vector3> out;
  int side = 1;
  while (side * side < n) ++side;
  const float spacing = std::min(6.0f, 180.0f / side);
  for (int i = 0; i < n; ++i) out.emplace_back(-10 - (i % side) * spacing, 1.0f, -90 + (i / side) * spacing);
  return out;
}

void installCountingAllocator() {
  // The static's initializer runs once per process, so every world can call this and only the
  // first call changes Bullet's global settings.
  static bool done = [] {
    btAlignedAllocSetCustom(bulletAlloc, bulletFree);
    // Both worlds keep every body awake, so the step measures standing bodies, not sleeping ones.
    gDisableDeactivation = true;
    return true;
  }();
  (void)done;
}

// ---- the engine side --------------------------------------------------------------------

class EngineWorld {
 public:
  EngineWorld() {
    installCountingAllocator();
    registerEngineTypes();
    dir_ = std::filesystem::temp_directory_path() / ("trimorph-physics-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
    // The stream is a temporary and closes at the end of the statement, so the settings are on
    // disk before the Engine is constructed over this folder.
    std::ofstream(dir_ / "settings.json") << R"({"scenes": ["Bench"], "physics": {"queriesHitTriggers": false}})";
    EngineOptions o;
    o.assetsDir = dir_;
    o.dataDir = dir_ / "data";
    engine_ = std::make_unique<Engine>(o);
    scene = &engine_->scenes().adopt(std::make_unique<Scene>("Bench", 0));
    GameObject& ground = scene->createObject("ground");
    ground.transform().setPosition(Vector3(0, -0.5f, 0));
    ground.addComponent<BoxCollider>().size = Vector3(400, 1, 400);
    for (const StaticBox& b : scenery()) {
      GameObject& o2 = scene->createObject("box");
      o2.transform().setPosition(b.pos);
      o2.addComponent<BoxCollider>().size = b.size;
    }
  }
  ~EngineWorld() {
    // The engine is destroyed while its folders still exist. The error_code form of remove_all
    // cannot throw on a failed removal.
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Must match RawWorld::capsule in shape, mass and locked rotation, or the two step times cannot
  // be compared. The height of 2 includes the round ends.
  GameObject& capsule(const Vector3& p) {
    GameObject& o = scene->createObject("capsule");
    o.transform().setPosition(p);
    auto& c = o.addComponent<CapsuleCollider>();
    c.radius = 0.5f;
    c.height = 2;
    auto& r = o.addComponent<Rigidbody>();
    r.mass = 70;
    r.freezeRotation = true;
    return o;
  }
  // Looks the system up on each call; the cases below fetch the reference once, before their timed
  // part.
  PhysicsWorld& physics() { return *scene->findSystem<PhysicsWorld>(); }
  Engine& engine() { return *engine_; }

  // Borrowed from the engine's scene manager, so it is valid only as long as engine_ lives.
  Scene* scene = nullptr;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;
};

// ---- the raw side -----------------------------------------------------------------------

class RawWorld {
 public:
  RawWorld() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    installCountingAllocator();
    world.setGravity(btVector3(0, -9.81f, 0));
    addStatic(Vector3(0, -0.5f, 0), Vector3(400, 1, 400));
    for (const StaticBox& b : scenery()) addStatic(b.pos, b.size);
  }
  ~RawWorld() {
    // Runs from the end because a removal shrinks the array, and going forward would skip objects.
    // Each object leaves the world before it is deleted, and the shapes are released only after
    // this body has run.
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i) {
      btCollisionObject* o = world.getCollisionObjectArray()[i];
      world.removeCollisionObject(o);
      delete o;
    }
  }
  void addStatic(const Vector3& pos, const Vector3& size) {
    // Bullet takes half extents. The vector owns each shape through a pointer, so the address
    // given to the object stays good when the vector grows.
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x / 2, size.y / 2, size.z / 2)));
    auto* o = new btCollisionObject();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(pos.x, pos.y, pos.z)));
    // Static objects are masked out against each other, so the ground and the 200 boxes form no
    // pairs among themselves.
    world.addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  btRigidBody* addBody(btCollisionShape* shape, const Vector3& p, float mass,
                       int group = btBroadphaseProxy::DefaultFilter) {
    btVector3 inertia;
    shape->calculateLocalInertia(mass, inertia);
    // There is no motion state, so the body's own world transform is the one to set and to read.
    // The caller keeps the shape alive; the body is deleted by the destructor.
    auto* rb = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
    rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    rb->setSleepingThresholds(0.1f, 0.1f);
    world.addRigidBody(rb, group, btBroadphaseProxy::AllFilter);
    return rb;
  }
  btRigidBody* capsule(const Vector3& p) {
    btRigidBody* rb = addBody(&capsuleShape, p, 70);
    // A zero angular factor keeps contacts from tipping the capsule, the counterpart of
    // freezeRotation on the engine side.
    rb->setAngularFactor(0);
    return rb;
  }

  // The order of these members matters: world is built from pointers to the four above it, so it
  // must be declared after them and is destroyed before them.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  // Bullet's capsule height is the distance between the two sphere centres: 1 + 2 x 0.5 gives the
  // engine capsule's height of 2.
  btCapsuleShape capsuleShape{0.5f, 1.0f};
  btSphereShape bulletShape{0.05f};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
};

template <class F>
void measured(benchmark::State& state, F&& iteration) {
  // These 20 calls come before the baseline, so their allocations are not counted, but anything
  // the callable itself counts includes them.
  for (int i = 0; i < 20; ++i) iteration();  // reach steady state (caches, arrays, pairs)
  const long before = benchAllocations();
  long iterations = 0;
  for (auto _ : state) {
    iteration();
    ++iterations;
  }
  // An average over the timed calls only, with 0 when the loop never ran, so nothing is divided by
  // zero.
  state.counters["allocs"] = iterations ? double(benchAllocations() - before) / double(iterations) : 0;
}

// ---- step with 1,000 standing capsules --------------------------------------------------

void BM_StepCapsules_Engine(benchmark::State& state) {
  EngineWorld w;
  for (const Vector3& p : capsuleSpots(1000)) w.capsule(p);
  PhysicsWorld& physics = w.physics();
  // Two simulated seconds for the capsules to settle on the ground. Stepping the physics directly
  // leaves the rest of the engine's frame out of the measurement.
  for (int i = 0; i < 100; ++i) physics.fixedStep(kDt);
  measured(state, [&] { physics.fixedStep(kDt); });
}

void BM_StepCapsules_Raw(benchmark::State& state) {
  RawWorld w;
  for (const Vector3& p : capsuleSpots(1000)) w.capsule(p);
  // With 0 as the maximum of substeps Bullet takes exactly one step of the given length, with no
  // time carried over, which matches one fixedStep.
  for (int i = 0; i < 100; ++i) w.world.stepSimulation(kDt, 0, kDt);
  measured(state, [&] { w.world.stepSimulation(kDt, 0, kDt); });
}

// ---- closest-hit ray of 50 units among N capsules ---------------------------------------

struct Ray {
  // In rays() dir is a direction of about unit length; in bulletStarts() it is a whole velocity.
  Vector3 from, dir;
};

std::vector<Ray> rays() {
  std::mt19937 rng(kSeed + 1);
  // The origins lie in the capsules' half and within their height. The slight downward slope of
  // 0.01 brings a ray from y = 0.2 to the ground after about 20 units, while one from above 0.5
  // stays clear of it for the full 50.
  std::uniform_real_distribution<float> x(-190, -10), z(-90, 90), angle(0, 6.2831853f), y(0.2f, 1.8f);
  std::vector<Ray> out;
  for (int i = 0; i < 256; ++i) {
    float a = angle(rng);
    out.push_back({Vector3(x(rng), y(rng), z(rng)), Vector3(std::cos(a), -0.01f, std::sin(a))});
  }
  return out;
}

void BM_Ray_Engine(benchmark::State& state) {
  EngineWorld w;
  for (const Vector3& p : capsuleSpots(static_cast<int>(state.range(0)))) w.capsule(p);
  PhysicsWorld& physics = w.physics();
  // Both worlds settle alike first: the broadphase tree reshapes itself over the first steps.
  for (int i = 0; i < 50; ++i) physics.fixedStep(kDt);
  const auto list = rays();
  std::size_t i = 0, hits = 0;
  measured(state, [&] {
    // The mask wraps the index, 256 back to 0, and works only because the list has exactly 256
    // entries, a power of two.
    const Ray& r = list[i++ & 255];
    auto hit = Physics::raycast(r.from, r.dir, 50);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  });
  // Both numbers include the warm-up calls, so the ratio is consistent. Set beside the raw case's
  // rate, it shows whether both worlds give the same answers.
  state.counters["hitRate"] = double(hits) / double(i);
}

void BM_Ray_Raw(benchmark::State& state) {
  RawWorld w;
  for (const Vector3& p : capsuleSpots(static_cast<int>(state.range(0)))) w.capsule(p);
  for (int i = 0; i < 50; ++i) w.world.stepSimulation(kDt, 0, kDt);
  const auto list = rays();
  std::size_t i = 0, hits = 0;
  measured(state, [&] {
    const Ray& r = list[i++ & 255];
    btVector3 from(r.from.x, r.from.y, r.from.z);
    // Bullet wants two end points where the engine takes direction and distance. Normalizing first
    // makes the segment exactly 50 units long.
    Vector3 end = r.from + glm::normalize(r.dir) * 50.0f;
    btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    w.world.rayTest(from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  });
  state.counters["hitRate"] = double(hits) / double(i);
}

// ---- 500 bullets in flight, one sweep ray each per step ---------------------------------

constexpr int kBullets = 500;
// At 0.02 s a step this is 1.2 units per step, the length of each sweep ray.
constexpr float kBulletSpeed = 60;

std::vector<Ray> bulletStarts() {
  std::mt19937 rng(kSeed + 2);
  std::uniform_real_distribution<float> x(-60, 60), z(-60, 60), angle(0, 6.2831853f), y(0.5f, 3);
  std::vector<Ray> out;
  for (int i = 0; i < kBullets; ++i) {
    float a = angle(rng);
    out.push_back({Vector3(x(rng), y(rng), z(rng)), Vector3(std::cos(a), 0, std::sin(a)) * kBulletSpeed});
  }
  return out;
}

// A bullet as the game flies it: each physics step, a ray from where it was to where it is.
class SweepingBullet : public Behaviour {
 public:
  Vector3 previous{0, 0, 0};
  Vector3 start{0, 0, 0};
  Vector3 launch{0, 0, 0};
  std::size_t hits = 0;
  // The sweep covers the path since the last call, so previous must be brought up to date each
  // time, hit or not. A hit is only counted; the bullet flies on.
  void FixedUpdate() override {
    const Vector3 now = transform().position();
    const Vector3 d = now - previous;
    if (auto hit = Physics::raycast(previous, d, glm::length(d))) ++hits;
    previous = now;
    // Out of the arena: fly again from the start, as a fresh bullet would.
    if (std::abs(now.x) > 190 || std::abs(now.z) > 190) {
      // The limit of 190 lies inside the ground's edge at 200. The launch velocity is set again
      // because collisions may have changed it, and previous goes back too, or the next ray would
      // sweep the whole way across the arena.
      transform().setPosition(start);
      getComponent<Rigidbody>()->setVelocity(launch);
      previous = start;
    }
  }
};

// A small fast sphere on the ignore-raycast layer, so its own sweep never hits it.
GameObject& addBullet(EngineWorld& w, const Ray& r) {
  GameObject& o = w.scene->createObject("bullet");
  o.setLayer(2);
  o.transform().setPosition(r.from);
  o.addComponent<SphereCollider>().radius = 0.05f;
  auto& rb = o.addComponent<Rigidbody>();
  rb.mass = 0.05f;
  // Without gravity, only contacts can bend the flight. Radius, mass and missing gravity have to
  // match the bodies in BM_Bullets_Raw.
  rb.setUseGravity(false);
  rb.setVelocity(r.dir);
  return o;
}

void BM_Bullets_Engine(benchmark::State& state) {
  EngineWorld w;
  TypeRegistry::add<SweepingBullet, Behaviour>("BenchSweepingBullet");
  for (const Ray& r : bulletStarts()) {
    GameObject& o = addBullet(w, r);
    auto& s = o.addComponent<SweepingBullet>();
    // Set before the first frame, or the first sweep would run from the origin to the bullet.
    s.previous = s.start = r.from;
    s.launch = r.dir;
  }
  Engine& e = w.engine();
  e.frame(kDt);
  measured(state, [&] { e.frame(kDt); });
}

// The same bullets without the behaviour loop around them: transform read, sweep, physics step.
// This is the physics wrapper's share of the frame above.
void BM_Bullets_EngineDirect(benchmark::State& state) {
  EngineWorld w;
  struct Flying {
    GameObject* o;
    Rigidbody* rb;
    Vector3 previous, start, launch;
  };
  std::vector<Flying> bullets;
  for (const Ray& r : bulletStarts()) {
    GameObject& o = addBullet(w, r);
    // The pointers are looked up here, once, so the timed part holds no component search.
    bullets.push_back({&o, o.getComponent<Rigidbody>().get(), r.from, r.from, r.dir});
  }
  PhysicsWorld& physics = w.physics();
  std::size_t hits = 0;
  measured(state, [&] {
    for (Flying& b : bullets) {
      const Vector3 now = b.o->transform().position();
      const Vector3 d = now - b.previous;
      if (auto hit = Physics::raycast(b.previous, d, glm::length(d))) ++hits;
      b.previous = now;
      if (std::abs(now.x) > 190 || std::abs(now.z) > 190) {
        b.o->transform().setPosition(b.start);
        b.rb->setVelocity(b.launch);
        b.previous = b.start;
      }
    }
    // All sweeps come before the step, in the same order as in the raw case, so each ray covers
    // the movement of the step before.
    physics.fixedStep(kDt);
  });
  benchmark::DoNotOptimize(hits);
}

void BM_Bullets_Raw(benchmark::State& state) {
  RawWorld w;
  struct RawBullet {
    btRigidBody* rb;
    btVector3 previous, start, launch;
  };
  std::vector<RawBullet> bullets;
  for (const Ray& r : bulletStarts()) {
    // In a group of their own that the sweep leaves out, as the engine's bullets are on layer 2.
    btRigidBody* rb = w.addBody(&w.bulletShape, r.from, 0.05f, btBroadphaseProxy::DebrisFilter);
    // Must follow addBody: adding a body to the world gives it the world's gravity, which would
    // overwrite an earlier zero.
    rb->setGravity(btVector3(0, 0, 0));
    rb->setLinearVelocity(btVector3(r.dir.x, r.dir.y, r.dir.z));
    btVector3 s(r.from.x, r.from.y, r.from.z);
    bullets.push_back({rb, s, s, rb->getLinearVelocity()});
  }
  std::size_t hits = 0;
  measured(state, [&] {
    for (RawBullet& b : bullets) {
      const btVector3 now = b.rb->getWorldTransform().getOrigin();
      btCollisionWorld::ClosestRayResultCallback cb(b.previous, now);
      // Leaves out the bullets' own group, so a sweep that starts at a bullet's centre cannot
      // report that bullet or another one.
      cb.m_collisionFilterMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::DebrisFilter;
      w.world.rayTest(b.previous, now, cb);
      hits += cb.hasHit();
      b.previous = now;
      if (std::abs(now.x()) > 190 || std::abs(now.z()) > 190) {
        b.rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), b.start));
        b.rb->setLinearVelocity(b.launch);
        b.previous = b.start;
      }
    }
    w.world.stepSimulation(kDt, 0, kDt);
  });
  benchmark::DoNotOptimize(hits);
}

}  // namespace

// A raw case and its engine counterpart keep the same arguments and time unit, so their rows can
// be compared directly.
BENCHMARK(BM_StepCapsules_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepCapsules_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ray_Raw)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ray_Engine)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bullets_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bullets_EngineDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bullets_Engine)->Unit(benchmark::kMillisecond);
