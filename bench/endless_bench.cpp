// The endless run ("SelectedMode" 2) of the real gameplay scene: a steady frame of the run, and the
// frames in which the track lays a tile (copy, removal of the oldest, navigation mesh rebuilt over
// the new road, its enemies brought in).
#include <benchmark/benchmark.h>

#include "forms/TileManagerScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

struct EndlessScene {
  LogCapture quiet;  // the game's own log lines would interleave with the report
  test::EngineFixture f{{"Gameplay"}};
  GameObject* robot = nullptr;

  EndlessScene() {
    f.copyGameAssets({"Gameplay"});
    f.engine();
    Prefs::setInt("SelectedMode", 2);
    f.load("Gameplay");
    f.step(3);
    robot = f.scene().findPath("Player/RoboPlayer").get();
    robot->getComponent<Rigidbody>()->setKinematic(true);
  }
  void robotTo(float x) { robot->transform().setPosition(Vector3(x, 0.1f, 0)); }
};

}  // namespace

static void BM_EndlessRunFrame(benchmark::State& state) {
  EndlessScene e;
  for (auto _ : state) e.f.step();
  state.counters["objects"] = static_cast<double>(e.f.scene().objectCount());
}
BENCHMARK(BM_EndlessRunFrame)->Unit(benchmark::kMicrosecond);

static void BM_EndlessTileLaid(benchmark::State& state) {
  EndlessScene e;
  float x = 700;
  for (auto _ : state) {
    e.robotTo(x);
    e.f.step(2);  // the tile is laid in the first frame and brought to life in the second
    x += 620.5f;
  }
  state.counters["objects"] = static_cast<double>(e.f.scene().objectCount());
}
BENCHMARK(BM_EndlessTileLaid)->Unit(benchmark::kMillisecond)->Iterations(20);
