// Menu scene costs: a frame of the real menu scene at rest (showcase camera circling, showcase cycle,
// video button refresh), and one arrival at the menu (load, set-up, first frame).
#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {
void copyMenuAssets(test::EngineFixture& f) {
  f.copyGameAssets({"MBL"});
}
}  // namespace

static void BM_MenuSceneFrame(benchmark::State& state) {
  LogCapture quiet;  // the game's own log lines would interleave with the report
  test::EngineFixture f({"MBL"});
  copyMenuAssets(f);
  f.load("MBL");
  Engine& e = f.engine();
  for (int i = 0; i < 120; ++i) e.frame(1.0f / 60.0f);
  for (auto _ : state) e.frame(1.0f / 60.0f);
  state.counters["objects"] = static_cast<double>(f.scene().objectCount());
  state.counters["problems"] = quiet.errors() + quiet.warnings();  // 0, or the scene is not really running
}
BENCHMARK(BM_MenuSceneFrame)->Unit(benchmark::kMicrosecond);

static void BM_MenuArrival(benchmark::State& state) {
  LogCapture quiet;
  test::EngineFixture f({"MBL"});
  copyMenuAssets(f);
  Engine& e = f.engine();
  for (auto _ : state) {
    f.load("MBL");
    e.frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_MenuArrival)->Unit(benchmark::kMillisecond);
