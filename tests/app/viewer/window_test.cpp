// The window under a real (virtual) display: scripted runs with screenshots, what is drawn where the
// UI says, SDL events reaching the game's own wiring, resizing, closing and the audio mix. Run by
// scripts/with-display.sh under Xvfb; every test skips when there is no display.
#include <SDL.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <stb_image.h>
#include <csignal>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "app/RunBinary.h"
#include "app/viewer/DiskMix.h"
#include "app/viewer/FontFile.h"
#include "app/viewer/KeyBindings.h"
#include "app/viewer/Overlay.h"
#include "app/desktop/Window.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Settings.h"
#include "platform/present/AudioClip.h"
#include "platform/present/Camera.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "platform/readymade/Joystick.h"
#include "platform/readymade/OrbitCamera.h"
#include "platform/readymade/CameraMath.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"
#include "support/GameFlags.h"
#include "support/Screen.h"

namespace tri::test {
namespace {

// The OpenGL driver keeps caches until the process ends and is unloaded when the display closes; kept
// loaded, its allocations can be told apart from ours by the leak checker's suppressions (lsan.supp).
struct KeepDriversLoaded : ::testing::Environment {
  void SetUp() override {
    for (const char* lib : {"libGLX_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
};
const auto* const kKeepDrivers = ::testing::AddGlobalTestEnvironment(new KeepDriversLoaded);


// An image that shows something: many colours and real contrast, not one flat fill.
void expectNotBlank(const unsigned char* rgba, int w, int h, const std::string& what) {
  std::set<int> colours;
  int lo = 255, hi = 0;
  for (int i = 0; i < w * h; i += 97) {
    const unsigned char* p = rgba + static_cast<std::size_t>(i) * 4;
    colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    int lum = (p[0] * 3 + p[1] * 6 + p[2]) / 10;
    lo = std::min(lo, lum);
    hi = std::max(hi, lum);
  }
  EXPECT_GT(colours.size(), 12u) << what << " has hardly any colours";
  EXPECT_GT(hi - lo, 80) << what << " has no contrast";
}

// How every test here opens its window: frames of a fixed 1/60 s, no wait for the screen's refresh,
// and sound only when asked for, then mixed by SDL's disk driver into `mixFile` so that the test can
// read what was mixed. A window that does not open fails the test that asked for it.
struct WindowSetup {
  bool audio = false;
  std::filesystem::path mixFile;  // with audio: the raw 32-bit float samples the driver writes
  std::string renderer;           // empty: the settings' renderer
};

std::unique_ptr<desktop::Window> openWindow(Engine& engine, const WindowSetup& setup = {}) {
  desktop::WindowOptions vo;
  vo.fixedDt = 1.0f / 60.0f;
  vo.vsync = false;
  vo.audio = setup.audio;
  vo.renderer = setup.renderer;
  std::optional<DiskMix> ear;
  if (setup.audio) ear.emplace(setup.mixFile);
  std::string error;
  std::unique_ptr<desktop::Window> window = desktop::Window::open(engine, vo, &error);
  EXPECT_TRUE(window) << error;
  return window;
}

// Tests that need a display skip without one.
class NeedsDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display (run under scripts/with-display.sh)";
  }
};

class WindowTest : public NeedsDisplay {
 protected:
  void SetUp() override {
    NeedsDisplay::SetUp();
    if (IsSkipped()) return;
    resetGameFlags();
    registerEngineTypes();
    registerGameTypes();
    data_ = uniqueTempDir("window");
  }
  void TearDown() override {
    viewer.reset();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
  }

  EngineOptions engineOptions() const {
    EngineOptions o;
    o.assetsDir = TRIMORPH_SOURCE_ASSETS;
    o.dataDir = data_;
    return o;
  }

  void open(const std::string& scene = "Gameplay", const WindowSetup& setup = {}) {
    engine = std::make_unique<Engine>(engineOptions());
    std::string error;
    ASSERT_TRUE(engine->scenes().loadNow(scene, &error)) << error;
    viewer = openWindow(*engine, setup);
    ASSERT_TRUE(viewer);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(viewer->frame(frame_++));
  }

  Scene& scene() { return engine->scene(); }
  GameObject& object(const std::string& path) {
    Ptr<GameObject> o = scene().findPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  UIRect rectOf(const std::string& path) {
    auto r = UI::screenRect(object(path));
    if (!r) throw std::runtime_error(path + " is not on screen");
    return *r;
  }

  // Pixel at screen point `p` (origin bottom-left, like touches) of the image drawn last.
  Pixel pixel(glm::vec2 p) {
    int w = 0, h = 0;
    std::vector<unsigned char> px = viewer->readPixels(w, h);
    int x = std::clamp(static_cast<int>(p.x), 0, w - 1);
    int y = std::clamp(h - 1 - static_cast<int>(p.y), 0, h - 1);
    return pixelAt(px, w, x, y);
  }

  // One event of the mouse's left button (a press, a release or a motion with it held) as SDL delivers
  // it, at screen point `p` (origin bottom-left); then a frame.
  void mouse(Uint32 type, glm::vec2 p) {
    const glm::ivec2 size = viewer->drawableSize();
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = viewer->windowId();
      e.motion.state = SDL_BUTTON_LMASK;
      e.motion.x = static_cast<int>(p.x);
      e.motion.y = size.y - static_cast<int>(p.y);
    } else {
      e.button.windowID = viewer->windowId();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = static_cast<int>(p.x);
      e.button.y = size.y - static_cast<int>(p.y);
    }
    SDL_PushEvent(&e);
    frames(1);
  }
  // One touch event of a real finger as SDL delivers it (positions are fractions of the window, y
  // down), at screen point `p`; then a frame.
  void finger(Uint32 type, glm::vec2 p, SDL_FingerID id) {
    const glm::vec2 size = viewer->drawableSize();
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = p.x / size.x;
    e.tfinger.y = 1.0f - p.y / size.y;
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
    frames(1);
  }

  // A left click at screen point `p`.
  void mouseClick(glm::vec2 p) {
    mouse(SDL_MOUSEBUTTONDOWN, p);
    mouse(SDL_MOUSEBUTTONUP, p);
  }
  // A tap of a finger at screen point `p`.
  void fingerTap(glm::vec2 p) {
    finger(SDL_FINGERDOWN, p, 42);
    finger(SDL_FINGERUP, p, 42);
  }

  void key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = viewer->windowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    SDL_PushEvent(&e);
  }

  // Closes the objective dialog the mission starts with, by mouse, and lets its close animation end.
  void startMission() {
    frames(5);
    mouseClick(rectOf("Canvas/ObjectiveDialog/OkButton").centre());
    frames(90);
    ASSERT_FALSE(object("Canvas/ObjectiveDialog").activeInHierarchy());
  }

  // A drag of the mouse's left button from `from` to `to` (screen points), in `steps` motions.
  void mouseDrag(glm::vec2 from, glm::vec2 to, int steps) {
    mouse(SDL_MOUSEBUTTONDOWN, from);
    for (int i = 1; i <= steps; ++i) mouse(SDL_MOUSEMOTION, from + (to - from) * (static_cast<float>(i) / steps));
    mouse(SDL_MOUSEBUTTONUP, to);
  }

  // The same drag with a real finger.
  void fingerDrag(glm::vec2 from, glm::vec2 to, int steps) {
    finger(SDL_FINGERDOWN, from, 43);
    for (int i = 1; i <= steps; ++i) finger(SDL_FINGERMOTION, from + (to - from) * (static_cast<float>(i) / steps), 43);
    finger(SDL_FINGERUP, to, 43);
  }

  // Presses a key and lets frames run until `path` is active (a form change ends), at most `most`.
  void changeForm(SDL_Keycode k, const std::string& path, int most = 400) {
    key(k, true);
    key(k, false);
    for (int i = 0; i < most && !object(path).activeInHierarchy(); ++i) frames(1);
    ASSERT_TRUE(object(path).activeInHierarchy()) << path;
    frames(5);
  }

  // Compass heading of a transform's forward axis, degrees.
  static float headingOf(const Transform& t) { return camera_math::heading(t.forward(), 0); }

  std::filesystem::path data_;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<desktop::Window> viewer;
  std::int64_t frame_ = 0;
};

TEST_F(WindowTest, TheHudPauseButtonIsDrawnWhereItsRectangleSaysAndAMouseClickThereOpensThePauseDialog) {
  open();
  startMission();
  UIRect pause = rectOf("Canvas/HUD/PauseButton");
  // Its image is rgba(0.2, 0.25, 0.3, 1); a corner inside keeps clear of the label's text.
  Pixel inside = pixel(pause.min + glm::vec2(5, 5));
  EXPECT_NEAR(inside.r, 51, 3);
  EXPECT_NEAR(inside.g, 64, 3);
  EXPECT_NEAR(inside.b, 77, 3);
  Pixel outside = pixel({pause.max.x + 12, pause.centre().y});
  EXPECT_GT(std::abs(outside.r - 51) + std::abs(outside.g - 64) + std::abs(outside.b - 77), 30)
      << "the button's colour runs past its rectangle";

  ASSERT_FALSE(object("Canvas/PauseDialog").activeInHierarchy());
  mouseClick(pause.centre());
  frames(2);
  EXPECT_TRUE(object("Canvas/PauseDialog").activeInHierarchy());
  EXPECT_EQ(engine->clock().timeScale, 0.0f);
}

TEST_F(WindowTest, ARealFingerTappingThePauseButtonOpensThePauseDialog) {
  open();
  startMission();
  fingerTap(rectOf("Canvas/HUD/PauseButton").centre());
  frames(2);
  EXPECT_TRUE(object("Canvas/PauseDialog").activeInHierarchy());
}

TEST_F(WindowTest, KeysDriveTheOnScreenControlsThroughTheTable) {
  open();
  startMission();
  auto* stick = scene().findFirst<Joystick>().get();
  ASSERT_NE(stick, nullptr);

  key(SDLK_w, true);
  key(SDLK_d, true);
  frames(2);
  EXPECT_TRUE(stick->isHeld());
  EXPECT_FLOAT_EQ(stick->vertical(), 1.0f);
  EXPECT_FLOAT_EQ(stick->horizontal(), 1.0f);
  key(SDLK_w, false);
  key(SDLK_d, false);
  frames(2);
  EXPECT_FALSE(stick->isHeld());

  // "2" clicks the tank button: the robot changes into the tank by the game's own wiring.
  key(SDLK_2, true);
  key(SDLK_2, false);
  frames(240);
  EXPECT_TRUE(object("Player/TankPlayer").activeInHierarchy());
  EXPECT_FALSE(object("Player/RoboPlayer").activeInHierarchy());

  // Escape is the back key, which pauses the mission.
  key(SDLK_ESCAPE, true);
  key(SDLK_ESCAPE, false);
  frames(2);
  EXPECT_TRUE(object("Canvas/PauseDialog").activeInHierarchy());
}

// A drag on the right half of the screen turns the view in every form at the same rate, with the
// mouse or a finger: 200 pixels are 50 degrees, a turn a person controls. The robot's camera orbits;
// the tank and the bird turn themselves, and their camera follows behind.
TEST_F(WindowTest, ADragOnTheRightHalfTurnsTheViewInEveryFormWithMouseOrFinger) {
  open();
  startMission();
  const glm::vec2 size = viewer->drawableSize();
  const glm::vec2 from(size.x * 0.7f, size.y * 0.75f);  // right half, clear of the buttons
  const glm::vec2 to = from + glm::vec2(200, 0);
  Transform& cam = object("Main Camera").transform();

  auto* orbit = object("Main Camera").getComponent<OrbitCamera>().get();
  float before = orbit->yaw();
  mouseDrag(from, to, 10);
  EXPECT_NEAR(camera_math::wrap180(orbit->yaw() - before), 50, 2) << "mouse, robot";
  before = orbit->yaw();
  fingerDrag(from, to, 10);
  EXPECT_NEAR(camera_math::wrap180(orbit->yaw() - before), 50, 2) << "finger, robot";
  // A drag on the left half is the stick's, not the camera's.
  before = orbit->yaw();
  mouseDrag({size.x * 0.2f, size.y * 0.8f}, {size.x * 0.2f + 200, size.y * 0.8f}, 10);
  EXPECT_NEAR(camera_math::wrap180(orbit->yaw() - before), 0, 0.01f) << "left half";

  for (auto [k, path] : {std::pair{SDLK_2, "Player/TankPlayer"}, std::pair{SDLK_3, "Player/BirdPlayer"}}) {
    SCOPED_TRACE(path);
    if (k == SDLK_3) changeForm(SDLK_1, "Player/RoboPlayer");
    changeForm(k, path);
    Transform& form = object(path).transform();
    frames(30);  // the follow camera settles behind
    const float formBefore = headingOf(form);
    const float camBefore = headingOf(cam);
    fingerDrag(from, to, 10);
    EXPECT_NEAR(camera_math::wrap180(headingOf(form) - formBefore), 50, 4) << "the form turns with a finger";
    frames(60);
    EXPECT_NEAR(camera_math::wrap180(headingOf(cam) - camBefore), 50, 8) << "its camera follows";
    const float mouseBefore = headingOf(form);
    mouseDrag(from, to - glm::vec2(400, 0), 10);
    EXPECT_NEAR(camera_math::wrap180(headingOf(form) - mouseBefore), -50, 4) << "and back with the mouse";
  }
}

TEST_F(WindowTest, AResizedWindowKeepsTheLayoutAnchoredToItsCorners) {
  open();
  startMission();
  SDL_SetWindowSize(SDL_GetWindowFromID(viewer->windowId()), 640, 360);
  for (int i = 0; i < 30 && viewer->drawableSize() != glm::ivec2(640, 360); ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  frames(2);
  ASSERT_EQ(viewer->drawableSize(), glm::ivec2(640, 360));
  EXPECT_EQ(Input::screenSize(), glm::vec2(640, 360));
  // Half the reference width: the 90-pixel button is 45 pixels, still 10 from the top-left corner.
  UIRect pause = rectOf("Canvas/HUD/PauseButton");
  EXPECT_NEAR(pause.size().x, 45, 0.5);
  EXPECT_NEAR(pause.min.x, 10, 0.5);
  EXPECT_NEAR(pause.max.y, 350, 0.5);
  int w = 0, h = 0;
  std::vector<unsigned char> px = viewer->readPixels(w, h);
  EXPECT_EQ(w, 640);
  expectNotBlank(px.data(), w, h, "the resized window");
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRunWithThePreferenceStoreIntact) {
  open();
  frames(2);
  engine->prefs().setInt("UserCash", 4321);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(viewer->frame(frame_++));
  viewer.reset();
  engine.reset();
  nlohmann::json saved = nlohmann::json::parse(readWholeFile(data_ / "prefs.json"));
  EXPECT_EQ(saved.dump().find("4321") != std::string::npos, true) << saved.dump();
}

TEST_F(WindowTest, TheOverlayDrawsOverTheGameOnlyWhileShown) {
  open();
  frames(3);
  // The overlay opens in the middle, below the HUD's top row, clear of the corners' controls.
  glm::vec2 inOverlay(static_cast<float>(viewer->drawableSize().x) * 0.5f, static_cast<float>(viewer->drawableSize().y) - 200);
  Pixel before = pixel(inOverlay);
  viewer->setOverlayVisible(true);
  frames(3);
  Pixel shown = pixel(inOverlay);
  EXPECT_GT(std::abs(shown.r - before.r) + std::abs(shown.g - before.g) + std::abs(shown.b - before.b), 20);
  EXPECT_GT(viewer->parts().sceneDrawCalls, 0);
  viewer->setOverlayVisible(false);
  frames(3);
  Pixel hidden = pixel(inOverlay);
  EXPECT_LE(std::abs(hidden.r - before.r) + std::abs(hidden.g - before.g) + std::abs(hidden.b - before.b), 6);
}

// Runs the mission with the switches stored as given and the pause button clicked (its click sound),
// and counts the samples above a whisper in what the disk audio driver wrote.
class WindowAudioTest : public WindowTest {
 public:
  std::size_t audibleRun(int sound, int music) {
    auto raw = data_ / ("mix-" + std::to_string(sound) + std::to_string(music) + ".raw");
    {
      // The switches as the menu stores them, before the mission starts.
      Engine prefsOnly(engineOptions());
      prefsOnly.prefs().setInt("Sound", sound);
      prefsOnly.prefs().setInt("Music", music);
    }
    open("Gameplay", {.audio = true, .mixFile = raw});
    if (!viewer || !viewer->audioAvailable()) return 0;
    startMission();
    mouseClick(rectOf("Canvas/HUD/PauseButton").centre());
    for (int i = 0; i < 30; ++i) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    viewer.reset();
    engine.reset();
    return DiskMix::above(raw, 0.01f);
  }
};

TEST_F(WindowAudioTest, TheMusicLoopAndClickSoundsAreMixedAndTheSwitchesOffSilenceThem) {
  EXPECT_GT(audibleRun(1, 1), 1000u) << "nothing audible was mixed";
  frame_ = 0;
  EXPECT_EQ(audibleRun(2, 2), 0u) << "sound and music are switched off";
}

// Clips a WAV file may hold that the mixer must not read past: no frame at all, and a single frame at
// a rate far above the device's, which one step of the device passes more than once (looped).
class AudioMixing : public NeedsDisplay {};

TEST_F(AudioMixing, ClipsShorterThanOneStepOfTheDeviceLoopWithinThemselves) {
  EngineFixture f({"Test"});
  auto bytes = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
  f.writeAsset("audio/one.wav", bytes(encodeWav({20000}, 384000, 1)));
  f.writeAsset("audio/none.wav", bytes(encodeWav({}, 44100, 2)));
  f.loadText(R"({"objects": [
      {"name": "One", "components": [{"type": "AudioSource", "clip": "asset:audio/one.wav", "loop": true, "playOnAwake": true}]},
      {"name": "None", "components": [{"type": "AudioSource", "clip": "asset:audio/none.wav", "loop": true, "playOnAwake": true}]}]})");
  const auto raw = f.data.parent_path() / "mix.raw";
  auto v = openWindow(f.engine(), {.audio = true, .mixFile = raw});
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->audioAvailable());
  // The device's thread mixes meanwhile; the sanitizer build sees any read past a clip.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(v->frame(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  v.reset();
  EXPECT_GT(DiskMix::above(raw, 0.1f), 1000u) << "the one-frame clip plays as a steady tone";
}

// A 1 m box 3 m in front of the camera wearing a 2x2 picture (red, blue / green, yellow), with full
// ambient light so that the drawn colours are the picture's own.
class SceneDrawing : public NeedsDisplay {};

TEST_F(SceneDrawing, ATexturedBoxShowsItsPictureTheRightWayRoundAndAWiderViewShowsItSmaller) {
  EngineFixture f({"Test"}, R"({"viewer": {"ambient": 1}})");
  const unsigned char px[16] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 0, 255};
  std::filesystem::create_directories(f.assets / "textures");
  ASSERT_TRUE(
      desktop::writePng(f.assets / "textures" / "quads.png", 2, 2, std::vector<unsigned char>(px, px + 16), nullptr));
  f.writeAsset("materials/Quads.json", R"({"mainTexture": "textures/quads.png"})");
  Scene& s = f.loadText(R"({ "objects": [
    { "name": "Cam", "tag": "MainCamera", "components": [ { "type": "Camera", "fieldOfView": 30 } ] },
    { "name": "Box", "position": [0, 0, 3],
      "components": [ { "type": "MeshRenderer", "shape": "box", "material": "asset:materials/Quads.json" } ] }
  ] })");
  // The primitives renderer, unlit by the settings' ambient 1: the drawn colours are the picture's own.
  auto w = openWindow(f.engine(), {.renderer = "primitives"});
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->frame(0));
  int width = 0, height = 0;
  std::vector<unsigned char> img = w->readPixels(width, height);
  auto at = [&](int x, int y) { return pixelAt(img, width, x, y); };  // top row first
  // The face spans +-0.5 m at 2.5 m: tan(15 deg) * 2.5 m is half the screen's height.
  float half = 0.5f / (std::tan(15.0f * 3.14159265f / 180.0f) * 2.5f) * height * 0.5f;
  int cx = width / 2, cy = height / 2, q = static_cast<int>(half * 0.5f);
  const std::pair<Pixel, glm::ivec2> quadrants[] = {
      {{255, 0, 0}, {-q, -q}}, {{0, 0, 255}, {q, -q}}, {{0, 255, 0}, {-q, q}}, {{255, 255, 0}, {q, q}}};
  for (const auto& [colour, offset] : quadrants) {
    Pixel got = at(cx + offset.x, cy + offset.y);
    EXPECT_NEAR(got.r, colour.r, 8) << offset.x << "," << offset.y;
    EXPECT_NEAR(got.g, colour.g, 8) << offset.x << "," << offset.y;
    EXPECT_NEAR(got.b, colour.b, 8) << offset.x << "," << offset.y;
  }
  auto boxWidth = [&] {
    int n = 0;
    std::vector<unsigned char> row = w->readPixels(width, height);
    img = row;
    for (int x = 0; x < width; ++x) {
      Pixel p = at(x, cy - q);
      // Anything but the camera's background (0.19, 0.30, 0.47) is the box.
      if (std::abs(p.r - 48) + std::abs(p.g - 77) + std::abs(p.b - 120) > 40) ++n;
    }
    return n;
  };
  int narrow = boxWidth();
  EXPECT_NEAR(narrow, 2 * half, 4);
  s.findFirst<Camera>()->fieldOfView = 90;
  ASSERT_TRUE(w->frame(1));
  int wide = boxWidth();
  EXPECT_LT(wide * 3, narrow) << "a 90-degree view shows the box at about a quarter of the 30-degree size";
}

TEST(KeyTable, BadEntriesAreSkippedWithOneWarningEachAndTheRestIsKept) {
  auto settings = Settings::parse(R"({ "viewer": { "keys": [
      { "key": "W", "stick": [0, 1] },
      { "key": "Banana", "stick": [0, 1] },
      { "stick": [1, 0] },
      { "key": "Space", "click": [] },
      { "key": "Space", "click": "Canvas/Fire" },
      { "key": "D", "stick": [1] },
      { "key": "E" },
      { "key": "Escape", "back": true },
      { "key": "Q", "stick": [5, -9] },
      { "key": "Escape", "back": "yes" },
      { "key": "Escape", "back": 1 },
      { "key": "Escape", "back": null },
      { "key": "Escape", "back": false },
      { "key": "Escape", "back": [true] },
      { "key": "R", "stick": [1e300, -1e300] },
      { "key": "T", "click": ["Canvas/Fire", 7] },
      { "key": "T", "click": ["Canvas/Fire", ""] },
      { "key": "Y", "click": "Canvas/Fire", "back": true },
      { "key": "W\u0000X", "stick": [0, 1] },
      { "key": 4, "back": true },
      "Escape" ] } })",
                                  nullptr);
  ASSERT_TRUE(settings);
  LogCapture log;
  viewer::KeyBindings keys = viewer::KeyBindings::fromSettings(*settings);
  EXPECT_EQ(log.warnings(), 16) << log.dump();
  EXPECT_EQ(log.countContaining("viewer.keys[1]: unknown key 'Banana'"), 1) << log.dump();
  EXPECT_EQ(log.countContaining("\"back\" must be true; entry skipped"), 5) << log.dump();
  EXPECT_EQ(log.countContaining("viewer.keys[17]: names more than one"), 1) << log.dump();
  ASSERT_EQ(keys.bindings().size(), 5u);
  EXPECT_EQ(keys.bindings()[1].paths, std::vector<std::string>{"Canvas/Fire"});
  EXPECT_EQ(keys.bindings()[2].kind, viewer::KeyBinding::Kind::Back);
  EXPECT_EQ(keys.bindings()[3].stick, glm::vec2(1, -1)) << "a stick direction is clamped to the stick's range";
  EXPECT_EQ(keys.bindings()[4].stick, glm::vec2(1, -1)) << "however far beyond a float it lies";

  // A table that is no list says so once and binds nothing.
  for (const char* table : {R"({ "viewer": { "keys": {} } })", R"({ "viewer": { "keys": "W" } })"}) {
    log.clear();
    EXPECT_TRUE(viewer::KeyBindings::fromSettings(*Settings::parse(table, nullptr)).bindings().empty());
    EXPECT_EQ(log.count("viewer: settings.json: viewer.keys is not a list; the keyboard does nothing"), 1)
        << log.dump();
  }
  log.clear();
  EXPECT_TRUE(viewer::KeyBindings::fromSettings(*Settings::parse("{}", nullptr)).bindings().empty());
  EXPECT_TRUE(log.lines().empty()) << "no table, no word\n" << log.dump();
}

// Whatever the settings name as the UI font, the rasteriser only ever sees a TrueType file whose
// tables lie inside it: anything else is refused with a reason.
TEST(FontFile, OnlyAWholeTrueTypeFileReachesTheRasteriser) {
  const std::filesystem::path real = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::vector<unsigned char> font;
  std::string why;
  ASSERT_TRUE(viewer::readFontFile(real, font, why)) << why;

  auto be16 = [](std::vector<unsigned char>& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
  };
  auto tableRecord = [&](const char* tag) {
    const std::size_t n = static_cast<std::size_t>(font[4]) << 8 | font[5];
    for (std::size_t i = 0; i < n; ++i)
      if (std::memcmp(&font[12 + i * 16], tag, 4) == 0) return 12 + i * 16;
    throw std::runtime_error(std::string("no table ") + tag);
  };
  auto tableAt = [&](const char* tag) {
    const std::size_t r = tableRecord(tag);
    return static_cast<std::size_t>(font[r + 8]) << 24 | font[r + 9] << 16 | font[r + 10] << 8 | font[r + 11];
  };
  // The real font with one 16-bit field overwritten.
  auto patched = [&](std::size_t at, unsigned value) {
    return [&font, be16, at, value] {
      auto b = font;
      be16(b, at, value);
      return b;
    };
  };
  struct Case {
    const char* what;
    std::function<std::vector<unsigned char>()> bytes;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"empty", [] { return std::vector<unsigned char>{}; }, "too short"},
      {"three bytes",
       [] {
         return std::vector<unsigned char>{0, 1, 0};
       },
       "too short"},
      {"a picture", [] { return std::vector<unsigned char>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}; },
       "not a TrueType font"},
      {"PostScript outlines", [] { return std::vector<unsigned char>{'O', 'T', 'T', 'O', 0, 0, 0, 0, 0, 0, 0, 0}; },
       "PostScript outlines"},
      {"cut off in the directory", [&] { return std::vector<unsigned char>(font.begin(), font.begin() + 40); },
       "cut off inside its table directory"},
      {"cut off in the tables", [&] { return std::vector<unsigned char>(font.begin(), font.begin() + 4000); },
       "a table lies outside the file"},
      {"a table without its length", patched(tableRecord("glyf") + 12, 0xffff), "a table lies outside the file"},
      {"more glyphs than its index holds", patched(tableAt("maxp") + 4, 0xffff), "glyph index is shorter"},
      {"more metrics than it holds", patched(tableAt("hhea") + 34, 0xffff), "metrics are shorter"},
      {"a character map pointing away", patched(tableAt("cmap") + 8, 0x7fff), "character map points outside"},
  };
  for (const auto& c : cases) {
    why.clear();
    EXPECT_FALSE(viewer::checkFontBytes(c.bytes(), why)) << c.what;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
  }
  for (const char* file : {"/", "/dev/zero", "/no/such/font.ttf"}) {
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(viewer::readFontFile(file, bytes, why)) << file;
  }
}

// A font setting that is no path, or names a file that is no font, costs the UI its text and says so
// once; the window still opens and draws.
class FontSetting : public NeedsDisplay {};

TEST_F(FontSetting, ABadFontIsOneWarningAndTheWindowStillOpens) {
  const auto dir = uniqueTempDir("font");
  std::ofstream(dir / "tiny.ttf", std::ios::binary).write("\x00\x01\x00", 3);
  const std::string cases[] = {
      R"({"viewer": {"font": 7}})", R"({"viewer": {"font": ")" + (dir / "tiny.ttf").string() + R"("}})",
      R"({"viewer": {"font": ")" + std::string(TRIMORPH_SOURCE_ASSETS) + R"(/settings.json"}})"};
  for (const std::string& patch : cases) {
    SCOPED_TRACE(patch);
    EngineFixture f({"Test"}, patch);
    f.emptyScene();
    LogCapture log;
    auto v = openWindow(f.engine());
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->frame(0));
    EXPECT_EQ(log.countContaining("viewer: settings.json: viewer.font") + log.countContaining("viewer: font '"), 1)
        << log.dump();
  }
  std::filesystem::remove_all(dir);
}

// The binary as a player starts it: a scripted gameplay run in the window, screenshots on the way.
class WindowRun : public BinaryTest {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display (run under scripts/with-display.sh)";
    // The driver unloads itself at exit before the leak check of a sanitized binary, leaving the
    // driver's caches without names to suppress; the in-process tests above check the same code.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan ? asan : "";
    setenv("ASAN_OPTIONS", (options.empty() ? "" : options + ":").append("detect_leaks=0").c_str(), 1);
  }
};

TEST_F(WindowRun, AScriptedMissionWritesScreenshotsThatShowTheGame) {
  auto script = write("script.txt",
                      "10 click Canvas/ObjectiveDialog/OkButton\n"
                      "90 click Canvas/HUD/Controls/RobotPanel/BirdButton\n"
                      "220 stick 0 -1\n");
  auto a = dir / "robot.png", b = dir / "bird.png";
  BinaryRun r = run({"--scene", "Gameplay", "--frames", "300", "--dt", "0.0166667", "--input", script.string(),
                     "--screenshot", "60:" + a.string(), "--screenshot", "299:" + b.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("headless"), std::string::npos) << r.err;
  for (const auto& file : {a, b}) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << file << " is no PNG";
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    expectNotBlank(px, w, h, file.filename().string());
    stbi_image_free(px);
  }
}

// The autoplay drives the window's frames as it drives the headless runner's: the same game, line
// for line (here the last mission only, opened beforehand).
TEST_F(WindowRun, TheAutoplayPlaysInTheWindowAsItDoesHeadless) {
  write("data/prefs.json", R"({"totalLevels": 10})");
  write("headless/prefs.json", R"({"totalLevels": 10})");
  BinaryRun shown = run({"--autoplay", "--dt", "0.02"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.err.find("headless"), std::string::npos) << shown.err;
  BinaryRun headless =
      runBinary({"--autoplay", "--headless", "--dt", "0.02", "--data-dir", (dir / "headless").string()}, dir);
  ASSERT_EQ(headless.exitCode, 0) << headless.err;
  auto lines = [](const BinaryRun& r) {
    std::vector<std::string> out;
    for (const std::string& l : r.outLines())
      if (l.rfind("autoplay: ", 0) == 0) out.push_back(l);
    return out;
  };
  ASSERT_EQ(lines(shown).size(), 1u) << shown.out;
  EXPECT_EQ(lines(shown)[0].rfind("autoplay: mission 10 won in ", 0), 0u) << lines(shown)[0];
  EXPECT_EQ(lines(shown), lines(headless));
}

// The game may end before a screenshot's frame (a won mission, a closed window): the run still did
// what it was run for, so it is a warning and the run keeps its own status.
TEST_F(WindowRun, AScreenshotOfAFrameThatNeverCameIsAWarningAndTheRunKeepsItsStatus) {
  auto shot = dir / "late.png", early = dir / "early.png";
  BinaryRun r = run({"--scene", "Demo", "--frames", "3", "--screenshot", "1:" + early.string(), "--screenshot",
                     "10:" + shot.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("trimorph: warning: screenshot: frame 10 was never drawn"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(shot));
  EXPECT_TRUE(std::filesystem::exists(early));
}

// A screenshot that cannot be written whole is said, and a run that went as asked exits 5.
TEST_F(WindowRun, AScreenshotThatCannotBeWrittenIsReportedAndTheRunExitsFive) {
  struct Case {
    std::string file;
    const char* says;
  };
  const Case cases[] = {
      {"/dev/full", "No space left on device"},
      {(dir / "no" / "such" / "folder.png").string(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    BinaryRun r = run({"--scene", "Demo", "--frames", "3", "--screenshot", "1:" + c.file});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("trimorph: screenshot: cannot write '" + c.file + "' (" + c.says + "); it was not written"),
              std::string::npos)
        << r.err;
  }
  // A run that failed on its own keeps its own status: here it never saved, as --until-saved wanted.
  BinaryRun unsaved = run({"--scene", "Demo", "--frames", "3", "--until-saved", "--screenshot", "1:/dev/full"});
  EXPECT_EQ(unsaved.exitCode, 4) << unsaved.err;
  EXPECT_NE(unsaved.err.find("cannot write '/dev/full'"), std::string::npos) << unsaved.err;
}

// A disk that fills up halfway through a screenshot (here a file-size limit below the image's size)
// leaves the older file as it was and no part-written file beside it.
TEST(Screenshot, AFileThatCannotBeWrittenWholeLeavesTheOldOneAndNoTemporary) {
  const auto dir = uniqueTempDir("shot");
  const auto file = dir / "shot.png";
  std::ofstream(file, std::ios::binary) << "the older picture";
  // Noise does not compress, so the PNG is about as large as its pixels.
  std::vector<unsigned char> rgba(256 * 256 * 4);
  std::uint32_t x = 12345;
  for (auto& b : rgba) b = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = desktop::writePng(file, 256, 256, rgba, &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_NE(error.find("screenshot: cannot write '" + file.string() + "' (File too large); it was not written"),
            std::string::npos)
      << error;
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the older picture");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"shot.png"});

  ASSERT_TRUE(desktop::writePng(file, 256, 256, rgba, &error)) << error;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(px, px + rgba.size()), rgba);
  stbi_image_free(px);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tri::test
