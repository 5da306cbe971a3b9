// The ten missions: loading the gameplay scene with the navigation mesh over the mission's ground
// (goal: under half a second), and the whole game played by the autoplay headless at
// 0.02 s frames, game time against wall time (goal: at least 100 times faster than real time).
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/Autoplay.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/runtime/Engine.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"

namespace tri {
namespace {

void copyGameAssets(test::EngineFixture& f) { f.copyGameAssets({"Gameplay", "MBL"}); }

// Per mission (the argument), as the mission button leaves the store.
void BM_GameplaySceneLoadWithNavigationMesh(benchmark::State& state) {
  LogCapture quiet;
  test::EngineFixture f({"MBL", "Gameplay"});
  copyGameAssets(f);
  f.engine().prefs().setInt("CurrentLevel", static_cast<int>(state.range(0)));
  int polygons = 0;
  for (auto _ : state) {
    Scene& s = f.load("Gameplay");
    polygons = s.system<NavigationWorld>().polygonCount();
  }
  state.counters["navPolygons"] = polygons;
}
BENCHMARK(BM_GameplaySceneLoadWithNavigationMesh)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

// The same with the mesh read from a cache folder that a first load filled (the game's runs keep
// one in the user's cache folder).
void BM_GameplaySceneLoadWithCachedNavigationMesh(benchmark::State& state) {
  LogCapture quiet;
  test::EngineFixture f({"MBL", "Gameplay"});
  copyGameAssets(f);
  f.cacheDir = f.data.parent_path() / "cache";
  f.engine().prefs().setInt("CurrentLevel", static_cast<int>(state.range(0)));
  f.load("Gameplay");
  bool cached = true;
  for (auto _ : state) cached = f.load("Gameplay").system<NavigationWorld>().meshFromCache() && cached;
  if (!cached) state.SkipWithError("the mesh was built, not read from the cache");
}
BENCHMARK(BM_GameplaySceneLoadWithCachedNavigationMesh)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_AutoplayWholeGame(benchmark::State& state) {
  LogCapture quiet;
  double gameSeconds = 0, wallSeconds = 0;
  std::int64_t frames = 0;
  bool won = false;
  for (auto _ : state) {
    test::EngineFixture f({"MBL", "Gameplay"});
    copyGameAssets(f);
    const auto begin = std::chrono::steady_clock::now();
    f.load("MBL");
    Autoplay player(f.engine(), 1);
    player.attach();
    gameSeconds = 0;
    frames = 0;
    while (!player.finished() && frames < 1'000'000) {
      f.engine().frame(0.02f);
      gameSeconds += Time::deltaTime();
      ++frames;
    }
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    won = player.wonAll();
  }
  if (!won) state.SkipWithError("the autoplay did not win every mission");
  state.counters["gameSeconds"] = gameSeconds;
  state.counters["wallSeconds"] = wallSeconds;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["timesRealTime"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_AutoplayWholeGame)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tri
