// The game's heaviest moment as one workload: N enemies chasing the player on the navigation mesh
// and casting a sight ray at it every frame, while 500 bullets fly and sweep their paths. Built
// from objects and components in a scene and run by the engine's own loop, as a game runs it.
//
// World: a 400 x 400 ground (top at y = 0) and 200 static boxes of 1-5 m per axis, centres in
// +-190, resting on the ground (fixed seed). The player is a point circling the origin at 60 m and
// 10 m/s. Enemies: capsules (radius 0.5, height 2) on kinematic bodies with a navigation agent
// without avoidance, spawned in +-190 at least 1 m from any box, speed 3-10 m/s; enemy i sets its
// destination to the player on frames where (frame + i) % 10 == 0 and casts one 50 m ray toward
// the player against the static world each frame. Bullets: spheres (radius 0.1, mass 0.01, no
// gravity) launched at 56 m/s from a random enemy toward the player with +-2 degrees of spread,
// launched again when older than 2 s (staggered, about 5 a step); each physics step each sweeps a
// ray from its previous position to its current one against the world and the enemies. Layers:
// the world 0, enemies 9, bullets 2 ("Ignore Raycast", so no sweep meets a bullet).
// The second argument 1 leaves the enemies without their Rigidbody: a bare capsule collider moved
// by its agent every frame, as a game commonly writes a walker.
//
// Frames of 1/60 s with the engine's fixed step of 0.02 s: 120 warm-up frames, then 600 measured
// ($TRIMORPH_CHASE_FRAMES measures another number). Under callgrind (--instr-atstart=no) only the
// measured frames are counted, so instruction counts compare the steady state alone.
// Reported: median, mean and p95 frame time (wall), the median of the thread CPU time a frame
// takes, the process's peak resident memory (run one case per process for a per-case figure:
// bench/run_chase.sh does), the time to get the navigation mesh
// (built, or loaded from the cache folder in $TRIMORPH_CHASE_CACHE when that holds it) and where
// the frame went, in µs per frame, and the heap allocations per frame (operator new and Bullet's
// allocator), which the steady state keeps at zero.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <sys/resource.h>
#include <valgrind/callgrind.h>

#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/runtime/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "support/AllocCounter.h"

namespace {

using namespace tri;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmupFrames = 120;
constexpr int kMeasuredFrames = 600;
constexpr int kBullets = 500;
constexpr float kBulletSpeed = 56;
constexpr float kBulletLife = 2;
constexpr int kWorldLayer = 0;
constexpr int kEnemyLayer = 9;
constexpr int kBulletLayer = 2;

void* bulletAlloc(size_t n) { return countedMalloc(n); }
void bulletFree(void* p) { std::free(p); }

int measuredFrames() {
  const char* v = std::getenv("TRIMORPH_CHASE_FRAMES");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : kMeasuredFrames;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The thread's own CPU time in seconds: on a loaded machine a frame's wall time holds other
// processes' turns on the core, its CPU time does not.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the bench's own components spent in ray casts, without the physics sync those casts set off
// (the world's sync timer has that).
struct RayTimers {
  double enemyRays = 0, bulletSweeps = 0;
  long enemyHits = 0, sweepHits = 0;
};

struct Chase {
  PhysicsWorld* physics = nullptr;
  Transform* player = nullptr;
  std::vector<Transform*> enemies;
  RayTimers timers;
  Random rng{20240611};
};
Chase* g_chase = nullptr;  // the running case; the bench's components reach it here

template <class F>
auto timedRay(double& total, F&& cast) {
  const double syncBefore = g_chase->physics->timings().sync;
  const auto start = Clock::now();
  auto hit = cast();
  total += seconds(start, Clock::now()) - (g_chase->physics->timings().sync - syncBefore);
  return hit;
}

class ChasePlayer : public Behaviour {
 public:
  void Update() override {
    const float angle = Time::time() * (10.0f / 60.0f);  // 10 m/s on a 60 m circle
    transform().setPosition(Vector3(60 * std::cos(angle), 1, 60 * std::sin(angle)));
  }
};

class ChaseEnemy : public Behaviour {
 public:
  int index = 0;
  NavMeshAgent* agent = nullptr;
  void Update() override {
    const Vector3 target = g_chase->player->position();
    if ((Time::frameCount() + index) % 10 == 0) agent->setDestination(Vector3(target.x, 0, target.z));
    const Vector3 eye = transform().position() + Vector3(0, 1, 0);
    auto hit =
        timedRay(g_chase->timers.enemyRays, [&] { return Physics::raycast(eye, target - eye, 50, 1 << kWorldLayer); });
    g_chase->timers.enemyHits += hit.has_value();
  }
};

class ChaseBullet : public Behaviour {
 public:
  float age = 0;
  Vector3 previous{0, 0, 0};
  Rigidbody* body = nullptr;

  void launch() {
    Chase& c = *g_chase;
    const Transform& from = *c.enemies[static_cast<std::size_t>(c.rng.next() % c.enemies.size())];
    const Vector3 start = from.position() + Vector3(0, 1, 0);
    Vector3 dir = c.player->position() - start;
    dir = glm::length(dir) > 1e-3f ? glm::normalize(dir) : Vector3(0, 0, 1);
    const float yaw = (c.rng.nextFloat() * 4 - 2) * math::kDegToRad;
    const float pitch = (c.rng.nextFloat() * 4 - 2) * math::kDegToRad;
    dir = glm::angleAxis(yaw, Vector3(0, 1, 0)) * (glm::angleAxis(pitch, Vector3(1, 0, 0)) * dir);
    transform().setPosition(start);
    body->setVelocity(dir * kBulletSpeed);
    previous = start;
    age = 0;
  }

  void FixedUpdate() override {
    age += Time::fixedDeltaTime();
    if (age > kBulletLife) return launch();
    const Vector3 now = transform().position();
    const Vector3 d = now - previous;
    const float len = glm::length(d);
    auto hit = timedRay(g_chase->timers.bulletSweeps, [&] { return Physics::raycast(previous, d, len); });
    g_chase->timers.sweepHits += hit.has_value();
    previous = now;
  }
};

struct Box {
  Vector3 centre, size;
};

std::vector<Box> boxes() {
  Random rng(20240611);
  std::vector<Box> out;
  for (int i = 0; i < 200; ++i) {
    Vector3 size(1 + 4 * rng.nextFloat(), 1 + 4 * rng.nextFloat(), 1 + 4 * rng.nextFloat());
    out.push_back({Vector3(-190 + 380 * rng.nextFloat(), size.y * 0.5f, -190 + 380 * rng.nextFloat()), size});
  }
  return out;
}

bool clearOfBoxes(const std::vector<Box>& list, const Vector3& p, float margin) {
  for (const Box& b : list)
    if (std::abs(p.x - b.centre.x) < b.size.x * 0.5f + margin && std::abs(p.z - b.centre.z) < b.size.z * 0.5f + margin)
      return false;
  return true;
}

class ChaseEngine {
 public:
  ChaseEngine() {
    registerEngineTypes();
    static const bool registered = [] {
      TypeRegistry::add<ChasePlayer, Behaviour>("BenchChasePlayer");
      TypeRegistry::add<ChaseEnemy, Behaviour>("BenchChaseEnemy");
      TypeRegistry::add<ChaseBullet, Behaviour>("BenchChaseBullet");
      return true;
    }();
    (void)registered;
    root_ = std::filesystem::temp_directory_path() / ("trimorph-chasebench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "assets");
    std::ofstream(root_ / "assets/settings.json") << R"({"scenes": ["Chase"],
      "physics": {"queriesHitTriggers": false,
                  "layers": ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Player", "Enemy"],
                  "ignoreCollisions": [["Ignore Raycast", "Ignore Raycast"]]},
      "navigation": {"agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.4, "agentMaxSlope": 45,
                     "cellSize": 0.3, "cellHeight": 0.2}})";
    EngineOptions o;
    o.assetsDir = root_ / "assets";
    o.dataDir = root_ / "data";
    // bench/run_chase.sh keeps one cache folder over its runs: the first builds the mesh, the
    // others load it, as a player's second start of a scene does.
    if (const char* cache = std::getenv("TRIMORPH_CHASE_CACHE")) o.cacheDir = cache;
    engine_ = std::make_unique<Engine>(o);
  }
  ~ChaseEngine() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  Engine& engine() { return *engine_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<Engine> engine_;
};

void ChaseAndShoot(benchmark::State& state) {
  const int enemies = static_cast<int>(state.range(0));
  const bool bare = state.range(1) != 0;
  // Bullet's allocator pairs malloc with free, as this one does, so it may be swapped at any time.
  btAlignedAllocSetCustom(bulletAlloc, bulletFree);
  ChaseEngine bench;
  Chase chase;
  g_chase = &chase;
  Scene& s = bench.engine().scenes().adopt(std::make_unique<Scene>("Chase", 0));

  GameObject& ground = s.createObject("Ground");
  ground.setLayer(kWorldLayer);
  ground.transform().setPosition(Vector3(0, -0.5f, 0));
  auto& groundBox = ground.addComponent<BoxCollider>();
  groundBox.size = Vector3(400, 1, 400);
  groundBox.walkable = true;
  const std::vector<Box> scenery = boxes();
  for (const Box& b : scenery) {
    GameObject& o = s.createObject("Box");
    o.transform().setPosition(b.centre);
    o.addComponent<BoxCollider>().size = b.size;
  }
  NavigationWorld& nav = s.system<NavigationWorld>();
  const auto buildStart = Clock::now();
  if (!nav.rebuild()) {
    state.SkipWithError("navigation mesh build failed");
    return;
  }
  const double buildSeconds = seconds(buildStart, Clock::now());

  GameObject& player = s.createObject("Player");
  player.addComponent<ChasePlayer>();
  player.transform().setPosition(Vector3(60, 1, 0));
  chase.player = &player.transform();

  Random spawn(7);
  for (int i = 0; i < enemies; ++i) {
    Vector3 p;
    do p = Vector3(-190 + 380 * spawn.nextFloat(), 0, -190 + 380 * spawn.nextFloat());
    while (!clearOfBoxes(scenery, p, 1.0f));
    GameObject& o = s.createObject("Enemy");
    o.setLayer(kEnemyLayer);
    o.transform().setPosition(p);
    auto& capsule = o.addComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 2;
    capsule.center = Vector3(0, 1, 0);
    if (!bare) o.addComponent<Rigidbody>().isKinematic = true;
    auto& agent = o.addComponent<NavMeshAgent>();
    agent.speed = 3 + 7 * spawn.nextFloat();
    agent.avoidance = false;
    auto& e = o.addComponent<ChaseEnemy>();
    e.index = i;
    e.agent = &agent;
    chase.enemies.push_back(&o.transform());
  }
  chase.physics = s.findSystem<PhysicsWorld>();
  for (int i = 0; i < kBullets; ++i) {
    GameObject& o = s.createObject("Bullet");
    o.setLayer(kBulletLayer);
    o.addComponent<SphereCollider>().radius = 0.1f;
    auto& body = o.addComponent<Rigidbody>();
    body.mass = 0.01f;
    body.useGravity = false;
    auto& b = o.addComponent<ChaseBullet>();
    b.body = &body;
    b.launch();
    b.age = kBulletLife * static_cast<float>(i) / kBullets;  // staggered: about 5 relaunch each step
  }

  Engine& engine = bench.engine();
  for (int i = 0; i < kWarmupFrames; ++i) engine.frame(kFrame);
  chase.timers = {};
  chase.physics->setTiming(true);
  nav.setTiming(true);
  const int measured = measuredFrames();
  std::vector<double> frames, cpuFrames;
  frames.reserve(static_cast<std::size_t>(measured));
  cpuFrames.reserve(static_cast<std::size_t>(measured));
  const long allocsBefore = benchAllocations();
  CALLGRIND_START_INSTRUMENTATION;
  for (auto _ : state) {
    for (int i = 0; i < measured; ++i) {
      const double cpuStart = threadSeconds();
      const auto start = Clock::now();
      engine.frame(kFrame);
      frames.push_back(seconds(start, Clock::now()));
      cpuFrames.push_back(threadSeconds() - cpuStart);
    }
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  const long allocs = benchAllocations() - allocsBefore;
  std::sort(cpuFrames.begin(), cpuFrames.end());
  state.counters["cpu_median_ms"] = cpuFrames[cpuFrames.size() / 2] * 1e3;
  const double total = std::accumulate(frames.begin(), frames.end(), 0.0);
  const double n = static_cast<double>(frames.size());
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  auto usPerFrame = [&](double secondsTotal) { return secondsTotal / n * 1e6; };
  const PhysicsWorld::Timings& pt = chase.physics->timings();
  state.counters["median_ms"] = sorted[sorted.size() / 2] * 1e3;
  state.counters["mean_ms"] = total / n * 1e3;
  state.counters["p95_ms"] = sorted[static_cast<std::size_t>(0.95 * (n - 1))] * 1e3;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakRSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["navMesh_ms"] = buildSeconds * 1e3;
  state.counters["meshFromCache"] = nav.meshFromCache() ? 1 : 0;
  state.counters["us_nav"] = usPerFrame(nav.timedSeconds());
  state.counters["us_enemyRays"] = usPerFrame(chase.timers.enemyRays);
  state.counters["us_sweeps"] = usPerFrame(chase.timers.bulletSweeps);
  state.counters["us_sync"] = usPerFrame(pt.sync);
  state.counters["us_simulate"] = usPerFrame(pt.simulate);
  state.counters["us_writeBack"] = usPerFrame(pt.writeBack);
  state.counters["us_events"] = usPerFrame(pt.events);
  state.counters["us_other"] = usPerFrame(total - nav.timedSeconds() - chase.timers.enemyRays -
                                          chase.timers.bulletSweeps - pt.sync - pt.simulate - pt.writeBack - pt.events);
  state.counters["enemyHits/frame"] = static_cast<double>(chase.timers.enemyHits) / n;
  state.counters["allocs/frame"] = static_cast<double>(allocs) / n;
  state.counters["sweepHits/frame"] = static_cast<double>(chase.timers.sweepHits) / n;
  g_chase = nullptr;
}

}  // namespace

BENCHMARK(ChaseAndShoot)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->ArgNames({"", "bare"})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
