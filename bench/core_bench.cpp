// Engine core costs: a frame of N trivial behaviours, instantiate + destroy of a 20-object tree,
// and finding components by type in a scene of 10,000 objects.
#include <benchmark/benchmark.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {
class Trivial : public Behaviour {
 public:
  int ticks = 0;
  void Update() override { ++ticks; }
};
// Never added by populate, so a search for this type finds only the objects a benchmark adds
// itself.
class Rare : public Behaviour {};

// Runs on each populate call, so the same two names are registered again whenever another
// benchmark in the process sets up its scene.
void registerTypes() {
  TypeRegistry::add<Trivial, Behaviour>("BenchTrivial");
  TypeRegistry::add<Rare, Behaviour>("BenchRare");
}

Scene& populate(test::EngineFixture& f, int count) {
  registerTypes();
  Scene& s = f.emptyScene();
  for (int i = 0; i < count; ++i) s.createObject("o" + std::to_string(i)).addComponent<Trivial>();
  // Stepping once here keeps whatever the first step does for new objects out of the callers'
  // timed loops.
  f.step();
  return s;
}
}  // namespace

static void BM_FrameOfTrivialBehaviours(benchmark::State& state) {
  test::EngineFixture f;
  populate(f, static_cast<int>(state.range(0)));
  Engine& e = f.engine();
  for (auto _ : state) e.frame(1.0f / 60.0f);
  // Passes N to the linear fit that Complexity(oN) makes over the three sizes.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrameOfTrivialBehaviours)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// The tree is proto plus 19 parts, 20 objects with a Trivial each. The argument is the number of
// unrelated objects already in the scene, 0 or 10,000, so the two cases show whether the cost
// depends on scene size.
static void BM_InstantiateAndDestroyTwentyObjects(benchmark::State& state) {
  test::EngineFixture f;
  Scene& s = populate(f, static_cast<int>(state.range(0)));
  GameObject& proto = s.createObject("proto");
  proto.setActive(false);
  for (int i = 0; i < 19; ++i) s.createObject("part", &proto.transform()).addComponent<Trivial>();
  proto.addComponent<Trivial>();
  proto.setActive(true);  // copies are active; the original stays out of the loop below
  Engine& e = f.engine();
  for (auto _ : state) {
    GameObject& copy = s.instantiate(proto, {1, 2, 3}, math::kIdentity);
    s.destroy(copy);
    // No frame runs in this loop, so removals are processed by hand: their cost then counts in the
    // same iteration as the copy.
    s.processRemovals(Time::timeAsDouble());
  }
  (void)e;
}
BENCHMARK(BM_InstantiateAndDestroyTwentyObjects)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

static void BM_FindFirstAmongTenThousand(benchmark::State& state) {
  test::EngineFixture f;
  Scene& s = populate(f, 10000);
  // Created after the 10,000 others, which carry only Trivial, so there is exactly one match.
  s.createObject("last").addComponent<Rare>();
  for (auto _ : state) benchmark::DoNotOptimize(s.findFirst<Rare>());
}
BENCHMARK(BM_FindFirstAmongTenThousand);

static void BM_FindAllAmongTenThousand(benchmark::State& state) {
  test::EngineFixture f;
  Scene& s = populate(f, 10000);
  // Ten matches among 10,010 objects.
  for (int i = 0; i < 10; ++i) s.createObject("rare").addComponent<Rare>();
  for (auto _ : state) benchmark::DoNotOptimize(s.findAll<Rare>());
}
BENCHMARK(BM_FindAllAmongTenThousand);

// One frame of the real gameplay scene (robot form, mission 1), physics and navigation included.
static void BM_GameplaySceneFrame(benchmark::State& state) {
  LogCapture quiet;  // the game's own log lines would interleave with the report
  test::EngineFixture f({"Gameplay"});
  f.copyGameAssets({"Gameplay"});
  f.load("Gameplay");
  Engine& e = f.engine();
  e.frame(1.0f / 60.0f);
  std::string error;
  // After SkipWithError the timed loop runs no iterations, though the warm-up frames below still
  // do.
  if (!UI::clickPath(f.scene(), "Canvas/ObjectiveDialog/OkButton", &error)) state.SkipWithError(error.c_str());
  // 120 frames of 1/60 s, two seconds of untimed play before measuring.
  for (int i = 0; i < 120; ++i) e.frame(1.0f / 60.0f);
  for (auto _ : state) e.frame(1.0f / 60.0f);
  state.counters["objects"] = static_cast<double>(f.scene().objectCount());
  // A value of 0 would show that game time stood still when the timed frames ended.
  state.counters["timeScale"] = Time::timeScale();
}
BENCHMARK(BM_GameplaySceneFrame)->Unit(benchmark::kMicrosecond);
