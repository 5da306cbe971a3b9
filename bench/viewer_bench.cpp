// The window's cost under Mesa's software OpenGL at 1280x720: a whole frame (engine step, scene, UI,
// swap without vsync) of the gameplay and menu scenes with the full renderer and with the primitives-only
// one (the baseline it is held to), the frame's parts (shadow map, scene, particles, UI; each pass waits
// for the GPU so the parts are true), the drawing alone with crowds of 10, 100 and 1,000 enemy robots
// (the game's own template, instanced), and loading the mission with its models up to its first picture.
// Needs a display: run under scripts/with-display.sh; skipped without one.
#ifdef TRIMORPH_WITH_VIEWER
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <sys/resource.h>

#include "app/viewer/Overlay.h"
#include "app/viewer/SceneRenderer.h"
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

using SteadyClock = std::chrono::steady_clock;

struct WindowBench {
  std::filesystem::path data = test::uniqueTempDir("viewer-bench");
  std::unique_ptr<Engine> engine;
  std::unique_ptr<desktop::Window> window;
  std::int64_t frame = 0;

  // False with `error` set when there is no display or the scene does not load.
  bool open(const std::string& scene, std::string& error, const char* renderer = "full") {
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
    vo.renderer = renderer;
    vo.timePasses = true;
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

// The frame's parts over every timed frame, reported as medians: a frame that another process on the
// machine delays says nothing about the renderer.
struct PartTimes {
  struct Part {
    const char* counter;
    double (*read)(const viewer::FrameParts&, const viewer::PassTimes&);
  };
  static constexpr Part kParts[] = {
      {"engineMs", [](const viewer::FrameParts& p, const viewer::PassTimes&) { return p.engineMs; }},
      {"sceneMs", [](const viewer::FrameParts& p, const viewer::PassTimes&) { return p.sceneMs; }},
      {"collectMs", [](const viewer::FrameParts& p, const viewer::PassTimes&) { return p.collectMs; }},
      {"prepareMs", [](const viewer::FrameParts&, const viewer::PassTimes& t) { return t.prepareMs; }},
      {"shadowMs", [](const viewer::FrameParts& p, const viewer::PassTimes&) { return p.shadowMs; }},
      {"opaqueMs", [](const viewer::FrameParts&, const viewer::PassTimes& t) { return t.opaqueMs; }},
      {"skyMs", [](const viewer::FrameParts&, const viewer::PassTimes& t) { return t.skyMs; }},
      {"translucentMs", [](const viewer::FrameParts&, const viewer::PassTimes& t) { return t.translucentMs; }},
      {"particlesMs", [](const viewer::FrameParts& p, const viewer::PassTimes&) { return p.particlesMs; }},
      {"uiMs", [](const viewer::FrameParts& p, const viewer::PassTimes&) { return p.uiMs; }},
      {"presentMs", [](const viewer::FrameParts& p, const viewer::PassTimes&) { return p.presentMs; }},
  };
  std::vector<double> frame;
  std::vector<double> parts[std::size(kParts)];
  SteadyClock::time_point last = SteadyClock::now();
  void add(const desktop::Window& w) {
    const viewer::FrameParts& p = w.parts();
    const viewer::PassTimes t = w.passTimes();
    auto now = SteadyClock::now();
    frame.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    for (std::size_t i = 0; i < std::size(kParts); ++i) parts[i].push_back(kParts[i].read(p, t));
  }
  static double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  }
};

void report(benchmark::State& state, const desktop::Window& w, const PartTimes& times) {
  state.counters["frameMedianMs"] = PartTimes::median(times.frame);
  for (std::size_t i = 0; i < std::size(PartTimes::kParts); ++i)
    state.counters[PartTimes::kParts[i].counter] = PartTimes::median(times.parts[i]);
  const viewer::FrameParts& p = w.parts();
  const viewer::SceneStats st = w.sceneStats();
  const std::pair<const char*, double> counts[] = {
      {"sceneDrawCalls", p.sceneDrawCalls},
      {"shadowDrawCalls", p.shadowDrawCalls},
      {"uiDrawCalls", p.uiDrawCalls},
      {"renderers", static_cast<double>(p.renderItems)},
      {"visible", static_cast<double>(p.visibleItems)},
      {"sprites", static_cast<double>(p.particles)},
      {"triangles", static_cast<double>(st.triangles)},
      {"shadowTris", static_cast<double>(st.shadowTriangles)},
      {"far", static_cast<double>(st.farItems)},
      {"distant", static_cast<double>(st.distantItems)},
      {"casters", static_cast<double>(st.casters)},
      {"msaa", static_cast<double>(w.samples())},
  };
  for (const auto& [name, value] : counts) state.counters[name] = value;
  // The process's peak so far: run one case per process for a figure of that case alone.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakRSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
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

// `count` of the game's enemy robots in rows in front of the player (Awake and OnEnable run; nothing
// steps, so they only stand there to be drawn).
void addCrowd(Engine& e, int count) {
  Scene& s = e.scene();
  std::string error;
  TemplateRef robot = e.assets().loadTemplate("EnemyRobot", &error);
  if (!robot.get()) return;
  for (int i = 0; i < count; ++i)
    s.instantiate(robot, {static_cast<float>(i % 40) * 2.5f - 50.0f, 0, 8.0f + static_cast<float>(i / 40) * 3.0f},
                  math::kIdentity);
}

// TRIMORPH_BENCH_FRAMES=N times exactly N frames of each window case (the reports use 600), else 2 s.
void frames(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond);
  const char* n = std::getenv("TRIMORPH_BENCH_FRAMES");
  long count = n ? std::strtol(n, nullptr, 10) : 0;
  if (count > 0)
    b->Iterations(count);
  else
    b->MinTime(2.0);
}

}  // namespace

static void BM_WindowFrame(benchmark::State& state, const char* scene, const char* renderer) {
  LogCapture quiet;
  WindowBench b;
  std::string error;
  if (!b.open(scene, error, renderer)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (std::string(scene) == "Gameplay" && !startMission(b, state)) return;
  b.step(10);
  PartTimes times;
  for (auto _ : state) {
    b.window->frame(b.frame++);
    times.add(*b.window);
  }
  report(state, *b.window, times);
  if (const char* dir = std::getenv("TRIMORPH_BENCH_SHOTS"); dir && *dir) {
    b.window->screenshotAfter(b.frame, std::filesystem::path(dir) / ("frame-" + std::string(scene) + "-" +
                                                                     renderer + ".png"));
    b.step(1);
  }
}
BENCHMARK_CAPTURE(BM_WindowFrame, Gameplay/full, "Gameplay", "full")->Apply(frames);
BENCHMARK_CAPTURE(BM_WindowFrame, Gameplay/primitives, "Gameplay", "primitives")->Apply(frames);
BENCHMARK_CAPTURE(BM_WindowFrame, MBL/full, "MBL", "full")->Apply(frames);
BENCHMARK_CAPTURE(BM_WindowFrame, MBL/primitives, "MBL", "primitives")->Apply(frames);

static void BM_WindowDrawCrowd(benchmark::State& state, const char* renderer) {
  LogCapture quiet;
  WindowBench b;
  std::string error;
  if (!b.open("Gameplay", error, renderer)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!startMission(b, state)) return;
  addCrowd(*b.engine, static_cast<int>(state.range(0)));
  b.step(3);
  PartTimes times;
  for (auto _ : state) {
    b.window->render();
    times.add(*b.window);
  }
  report(state, *b.window, times);
  // TRIMORPH_BENCH_SHOTS=DIR keeps a picture of each crowd, to judge what a lever costs the look.
  if (const char* dir = std::getenv("TRIMORPH_BENCH_SHOTS"); dir && *dir) {
    b.window->screenshotAfter(b.frame, std::filesystem::path(dir) / ("crowd-" + std::string(renderer) + "-" +
                                                                     std::to_string(state.range(0)) + ".png"));
    b.step(1);
  }
}
BENCHMARK_CAPTURE(BM_WindowDrawCrowd, full, "full")->Arg(10)->Arg(100)->Arg(1000)->Apply(frames);
BENCHMARK_CAPTURE(BM_WindowDrawCrowd, primitives, "primitives")->Arg(10)->Arg(100)->Arg(1000)->Apply(frames);

// Loading a mission as a player does: the game is running at its menu in an open window (a fresh engine
// and window each time, untimed), then the mission scene loads (its models, materials, templates,
// navigation from its cache) and draws its first picture. The first run builds the navigation cache.
static void BM_LoadMissionToFirstPicture(benchmark::State& state) {
  LogCapture quiet;
  WindowBench b;
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    b.window.reset();
    b.engine.reset();
    if (!b.open("MBL", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    b.step(2);
    state.ResumeTiming();
    if (!b.engine->scenes().loadNow("Gameplay", &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    b.step(1);
  }
}
BENCHMARK(BM_LoadMissionToFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(6);

// The same from nothing: engine, mission scene, window and OpenGL context (the libraries loaded again,
// every program compiled) and the first picture, as when the game is started straight into a mission.
static void BM_ColdStartToFirstPicture(benchmark::State& state) {
  LogCapture quiet;
  WindowBench b;
  std::string error;
  if (!b.open("MBL", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    b.window.reset();
    b.engine.reset();
    EngineOptions o;
    o.assetsDir = TRIMORPH_SOURCE_ASSETS;
    o.dataDir = b.data;
    b.engine = std::make_unique<Engine>(o);
    if (!b.engine->scenes().loadNow("Gameplay", &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    desktop::WindowOptions vo;
    vo.fixedDt = 1.0f / 60.0f;
    vo.vsync = false;
    vo.audio = false;
    b.window = desktop::Window::open(*b.engine, vo, &error);
    if (!b.window) {
      state.SkipWithError(error.c_str());
      return;
    }
    b.window->frame(0);
  }
}
BENCHMARK(BM_ColdStartToFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(5);

#endif  // TRIMORPH_WITH_VIEWER
