// The window's cost under Mesa's software OpenGL at 1280x720: a whole frame (engine step, scene, UI,
// swap without vsync) of the gameplay and menu scenes, the drawing alone, and a crowd of 1,000
// enemies built of four parts each, whose parts share materials and so go out as a few instanced
// draw calls. Needs a display: run under scripts/with-display.sh; skipped without one.
#ifdef TRIMORPH_WITH_VIEWER
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/viewer/Overlay.h"
#include "app/desktop/Window.h"
#include "mission/GameTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/present/MeshRenderer.h"
#include "platform/present/ui/UI.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneManager.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

struct WindowBench {
  std::filesystem::path data = test::uniqueTempDir("viewer-bench");
  std::unique_ptr<Engine> engine;
  std::unique_ptr<desktop::Window> window;
  std::int64_t frame = 0;

  // False with `error` set when there is no display or the scene does not load.
  bool open(const std::string& scene, std::string& error) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) {
      error = "no display: run under scripts/with-display.sh";
      return false;
    }
    registerEngineTypes();
    registerGameTypes();
    EngineOptions o;
    o.assetsDir = TRIMORPH_SOURCE_ASSETS;
    o.dataDir = data;
    engine = std::make_unique<Engine>(o);
    if (!engine->scenes().loadNow(scene, &error)) return false;
    desktop::WindowOptions vo;
    vo.fixedDt = 1.0f / 60.0f;
    vo.vsync = false;
    vo.audio = false;
    window = desktop::Window::open(*engine, vo, &error);
    return window != nullptr;
  }
  void step(int n) {
    for (int i = 0; i < n; ++i) window->frame(frame++);
  }
  ~WindowBench() {
    window.reset();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  }
};

void report(benchmark::State& state, const desktop::Window& w) {
  const viewer::FrameParts& p = w.parts();
  state.counters["sceneDrawCalls"] = p.sceneDrawCalls;
  state.counters["uiDrawCalls"] = p.uiDrawCalls;
  state.counters["renderers"] = static_cast<double>(p.renderItems);
  state.counters["engineMs"] = p.engineMs;
  state.counters["sceneMs"] = p.sceneMs;
  state.counters["uiMs"] = p.uiMs;
  state.counters["presentMs"] = p.presentMs;
}

// The mission running after the objective dialog, as the player sees it.
bool startMission(WindowBench& b, benchmark::State& state) {
  b.step(2);
  std::string error;
  if (!UI::clickPath(b.engine->scene(), "Canvas/ObjectiveDialog/OkButton", &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  b.step(120);
  return true;
}

// Four parts of three shapes and two materials per enemy, in rows in front of the player.
void addCrowd(Engine& e, int count) {
  Scene& s = e.scene();
  auto body = e.assets().load<Material>("materials/EnemyPlaceholder.json");
  auto limb = e.assets().load<Material>("materials/RobotLimb.json");
  GameObject& root = s.createObject("Crowd");
  auto part = [&](GameObject& parent, glm::vec3 at, glm::vec3 size, PrimitiveShape shape,
                  const std::shared_ptr<Material>& m) {
    GameObject& o = s.createObject("part", &parent.transform());
    o.transform().setLocalPosition(at);
    o.transform().setLocalScale(size);
    auto& r = o.addComponent<MeshRenderer>();
    r.shape = shape;
    r.material = m;
  };
  for (int i = 0; i < count; ++i) {
    GameObject& enemy = s.createObject("Enemy" + std::to_string(i), &root.transform());
    enemy.transform().setPosition(
        {static_cast<float>(i % 40) * 2.5f - 50.0f, 0, 8.0f + static_cast<float>(i / 40) * 3.0f});
    part(enemy, {0, 1.3f, 0}, {0.9f, 0.9f, 0.5f}, PrimitiveShape::Box, body);
    part(enemy, {0, 2.1f, 0}, {0.6f, 0.6f, 0.6f}, PrimitiveShape::Sphere, body);
    part(enemy, {-0.22f, 0.4f, 0}, {0.26f, 0.8f, 0.3f}, PrimitiveShape::Box, limb);
    part(enemy, {0.22f, 0.4f, 0}, {0.26f, 0.8f, 0.3f}, PrimitiveShape::Cylinder, limb);
  }
}

}  // namespace

static void BM_WindowFrame(benchmark::State& state, const char* scene) {
  LogCapture quiet;
  WindowBench b;
  std::string error;
  if (!b.open(scene, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (std::string(scene) == "Gameplay" && !startMission(b, state)) return;
  b.step(10);
  for (auto _ : state) b.window->frame(b.frame++);
  report(state, *b.window);
}
BENCHMARK_CAPTURE(BM_WindowFrame, Gameplay, "Gameplay")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_WindowFrame, MBL, "MBL")->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_WindowDrawCrowd(benchmark::State& state) {
  LogCapture quiet;
  WindowBench b;
  std::string error;
  if (!b.open("Gameplay", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!startMission(b, state)) return;
  addCrowd(*b.engine, static_cast<int>(state.range(0)));
  b.step(3);
  for (auto _ : state) b.window->render();
  report(state, *b.window);
  state.counters["sceneDrawCallsPerEnemy"] =
      b.window->parts().sceneDrawCalls / static_cast<double>(std::max<std::int64_t>(1, state.range(0)));
}
BENCHMARK(BM_WindowDrawCrowd)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#endif  // TRIMORPH_WITH_VIEWER
