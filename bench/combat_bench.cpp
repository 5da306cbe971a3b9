// Combat costs in the real gameplay scene: a frame of mission 1 with every enemy chasing and
// shooting and the player firing continuously, the same with a generated mission of 100 and 1,000
// enemies, where that time goes (by switching the combat pieces off in turn), the allocations per
// frame, and the allocations one bullet costs from its copy to its removal.
//
// Nobody dies here: enemies and player get a health no bullet can use up, so the fight goes on in
// a steady state (a constant number of bullets in the air).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/TargetScript.h"
#include "combat/TargetScriptPlayer.h"
#include "combat/gunHandlerScript.h"
#include "combat/gunHandlerScriptEnemys.h"
#include "combat/policeChaseTargetScript.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/readymade/HealthController.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/Assets.h"
#include "support/AllocCounter.h"
#include "support/EngineFixture.h"
#include "support/GameFlags.h"

using namespace tri;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kUnkillable = 1e30f;

// What runs: the pieces switched off in the breakdown cases. kAimFree turns the player's first
// muzzle to the sky, so its aim ray finds no enemy and the crosshair rests (the gun then needs the
// sight rays of the last enemies in its list only).
enum Parts { kAll = 0, kNoGuns = 1, kNoChase = 2, kAimFree = 4 };

struct Battle {
  LogCapture quiet;  // the game's own log lines would interleave with the report
  test::EngineFixture f{{"Gameplay"}};
  gunHandlerScript* playerGun = nullptr;

  // Mission 1 as placed in the scene (enemies = 0), or a generated mission of `enemies` on rings
  // around the spawn point, two walking robots to every vehicle.
  Battle(int enemies, int parts) {
    test::resetGameFlags();
    f.copyGameAssets({"Gameplay"});
    Scene& s = f.load("Gameplay");
    Engine& e = f.engine();
    e.frame(kFrame);
    s.findFirst<GameplayScriptNew>()->EnemyActive();
    if (enemies > 0) {
      for (TargetScript* t : s.findAll<TargetScript>()) t->gameObject().setActive(false);
      std::string error;
      TemplateRef robot = e.assets().loadTemplate("EnemyRobot", &error);
      TemplateRef vehicle = e.assets().loadTemplate("EnemyVehicle", &error);
      GameObject& group = s.createObject("Generated");
      for (int i = 0; i < enemies; ++i) {
        // Rings 3 units apart from 14 units out, 40 places a ring: the nearest rings in range of
        // the guns, the rest coming in.
        const float radius = 14.0f + 3.0f * static_cast<float>(i / 40);
        const float angle = 2.0f * 3.14159265f * static_cast<float>(i % 40) / 40.0f;
        const Vector3 at(radius * std::sin(angle), 0, radius * std::cos(angle));
        s.instantiate(i % 3 == 2 ? vehicle : robot, at, math::euler(0, angle * math::kRadToDeg + 180, 0),
                      &group.transform());
      }
    }
    for (TargetScript* t : s.findAll<TargetScript>()) t->health = kUnkillable;
    for (TargetScriptPlayer* p : s.findAll<TargetScriptPlayer>()) p->health = kUnkillable;
    s.findFirst<HealthController>()->currentHealth = kUnkillable;
    if (parts & kNoGuns)
      for (gunHandlerScriptEnemys* g : s.findAll<gunHandlerScriptEnemys>()) g->setEnabled(false);
    if (parts & kNoChase)
      for (policeChaseTargetScript* c : s.findAll<policeChaseTargetScript>()) c->setEnabled(false);
    playerGun = (parts & kNoGuns) ? nullptr : s.findFirst<gunHandlerScript>();
    if (playerGun && (parts & kAimFree)) playerGun->BulletPosition[0]->transform().setLocalRotation(math::euler(-90, 0, 0));
    for (int i = 0; i < 240; ++i) frame();  // into the steady state: bullets in the air, enemies close
  }

  void frame() {
    if (playerGun) playerGun->FireButtonClickDown();
    f.engine().frame(kFrame);
  }
  int bulletsInFlight() {
    int n = 0;
    for (Rigidbody* b : f.scene().findAll<Rigidbody>())
      if (b->gameObject().name().rfind("Bullet", 0) == 0) ++n;
    return n;
  }
};

// How many agents stand more than half inside another (closer than half their radii's sum): what a
// crowd that piles up shows once it has packed round the player.
double overlapped(Scene& s) {
  std::vector<NavMeshAgent*> agents = s.findAll<NavMeshAgent>();
  int n = 0;
  for (NavMeshAgent* a : agents) {
    const Vector3 p = a->transform().position();
    for (NavMeshAgent* o : agents) {
      if (o == a) continue;
      const Vector3 d = o->transform().position() - p;
      const float reach = 0.5f * (a->radius + o->radius);
      if (d.x * d.x + d.z * d.z < reach * reach) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// The timed frames alone, apart from the set-up: a profiler collects this function only
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*timedFrames*').
[[gnu::noinline]] void timedFrames(benchmark::State& state, Battle& b) {
  for (auto _ : state) b.frame();
}

void runBattle(benchmark::State& state, int enemies, int parts) {
  Battle b(enemies, parts);
  PhysicsWorld& physics = b.f.scene().system<PhysicsWorld>();
  NavigationWorld& nav = b.f.scene().system<NavigationWorld>();
  physics.setTiming(true);
  nav.setTiming(true);
  const PhysicsWorld::Timings before = physics.timings();
  const double navBefore = nav.timedSeconds();
  const long allocsBefore = benchAllocations();
  timedFrames(state, b);
  const double n = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = double(benchAllocations() - allocsBefore) / n;
  // Where the frame went, in microseconds per frame: Bullet's step, the rest of the physics
  // (sync, write-back, events) and moving the agents; rays and behaviours are the remainder.
  const PhysicsWorld::Timings& after = physics.timings();
  state.counters["us_simulate"] = (after.simulate - before.simulate) * 1e6 / n;
  state.counters["us_physicsRest"] =
      ((after.sync - before.sync) + (after.writeBack - before.writeBack) + (after.events - before.events)) * 1e6 / n;
  state.counters["us_nav"] = (nav.timedSeconds() - navBefore) * 1e6 / n;
  state.counters["bullets"] = b.bulletsInFlight();
  state.counters["enemies"] = static_cast<double>(b.f.scene().findAll<TargetScript>().size());
  state.counters["objects"] = static_cast<double>(b.f.scene().objectCount());
  state.counters["overlapped"] = overlapped(b.f.scene());
  // How close the crowd has come: the player's gun looks at every enemy within 40 units.
  const Vector3 player = b.f.scene().findPath("Player/RoboPlayer")->transform().position();
  int within40 = 0;
  for (TargetScript* t : b.f.scene().findAll<TargetScript>())
    if (glm::length(t->transform().position() - player) < 40.0f) ++within40;
  state.counters["within40"] = within40;
}

}  // namespace

static void BM_CombatFrame(benchmark::State& state) {
  runBattle(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
// Enemies (0: mission 1 as placed), parts switched off.
BENCHMARK(BM_CombatFrame)
    ->Args({0, kAll})
    ->Args({0, kNoGuns})
    ->Args({0, kNoGuns | kNoChase})
    ->Args({10, kAll})
    ->Args({100, kAll})
    ->Args({100, kNoGuns})
    ->Args({100, kNoGuns | kNoChase})
    ->Args({100, kAimFree})
    ->Args({1000, kAll})
    ->Args({1000, kAimFree})
    ->Args({1000, kNoGuns})
    ->Args({1000, kNoGuns | kNoChase})
    ->Unit(benchmark::kMicrosecond);

// A fixed run of 240 frames at 1,000 enemies, for a profiler: the same frames in every run, none of
// the timer's probing. Four seconds of play, because the aim step's share moves by a third from one
// stretch of a few frames to the next as the crowd shifts round the player.
// The case with the muzzle to the sky leaves out most of that swing.
static void BM_CombatFrameProfile(benchmark::State& state) {
  runBattle(state, 1000, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_CombatFrameProfile)->Arg(kAll)->Arg(kAimFree)->Iterations(240)->Unit(benchmark::kMicrosecond);

// The sight and muzzle rays alone: one ray from the player's eye to every enemy's aim point, as the
// player gun's aim step casts for enemies within 40 units, in the scene of the generated mission.
static void BM_CombatSightRays(benchmark::State& state) {
  Battle b(static_cast<int>(state.range(0)), kNoGuns | kNoChase);
  Scene& s = b.f.scene();
  const Vector3 eye = s.findPath("Player/RoboPlayer/Eye")->transform().position();
  std::vector<Vector3> aims;
  for (TargetScript* t : s.findAll<TargetScript>()) aims.push_back(t->transform().getChild(0).position());
  for (auto _ : state)
    for (const Vector3& a : aims) benchmark::DoNotOptimize(Physics::raycast(eye, a - eye, 50));
  state.counters["rays"] = static_cast<double>(aims.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(aims.size()));
}
BENCHMARK(BM_CombatSightRays)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Allocations of one bullet: its copy (with its rigid body and collider joining the world), and its
// whole life to its removal 2 seconds later, beyond what the frames cost without it.
static void BM_CombatAllocationsPerBullet(benchmark::State& state) {
  Battle b(0, kNoGuns | kNoChase);
  Engine& e = b.f.engine();
  std::string error;
  TemplateRef bullet = e.assets().loadTemplate("BulletRobot", &error);
  Scene& s = b.f.scene();
  const int lifeFrames = 125;  // 2 s and a little at 60 frames a second
  long base = benchAllocations();
  for (int i = 0; i < lifeFrames; ++i) e.frame(kFrame);
  const long framesAlone = benchAllocations() - base;
  double copy = 0, life = 0;
  int n = 0;
  for (auto _ : state) {
    const long before = benchAllocations();
    GameObject& g = s.instantiate(bullet, {0, 30, 0}, math::kIdentity);
    g.getComponent<Rigidbody>()->addForce(Vector3(0, 2800, 0));
    copy += double(benchAllocations() - before);
    for (int i = 0; i < lifeFrames; ++i) e.frame(kFrame);
    life += double(benchAllocations() - before - framesAlone);
    ++n;
  }
  state.counters["allocs/copy"] = copy / n;
  state.counters["allocs/bullet"] = life / n;
}
BENCHMARK(BM_CombatAllocationsPerBullet)->Iterations(20)->Unit(benchmark::kMillisecond);

// A copy and its removal while the template's removed copies are kept: after the first round every
// copy takes a kept one.
static void BM_CombatBulletCopyAndRemoval(benchmark::State& state) {
  Battle b(0, kNoGuns | kNoChase);
  Engine& e = b.f.engine();
  std::string error;
  TemplateRef bullet = e.assets().loadTemplate("BulletRobot", &error);
  Scene& s = b.f.scene();
  const long before = benchAllocations();
  for (auto _ : state) {
    GameObject& g = s.instantiate(bullet, {0, 30, 0}, math::kIdentity);
    s.destroy(g);
    e.frame(kFrame);
  }
  state.counters["allocs/round"] = double(benchAllocations() - before) / static_cast<double>(state.iterations());
  state.counters["kept"] = static_cast<double>(s.pooledCopies(bullet));
}
BENCHMARK(BM_CombatBulletCopyAndRemoval)->Unit(benchmark::kMicrosecond);
