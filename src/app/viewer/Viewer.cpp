/*
 * Opens an SDL window with an OpenGL 3.3 core context and plays the engine in it. Each
 * Viewer::frame() turns window events into key actions and touches, steps the engine and shows the
 * result; the drawing happens inside that step, because open() installs a present hook that calls
 * Impl::render(). Timings and counts gathered on the way collect in one FrameParts, which is
 * handed to the overlay. Screenshots wait in a queue by frame index and are read from the back
 * buffer before the swap. playInWindow() runs the loop and turns failed or missed screenshots into
 * its exit code.
 */
#include "app/viewer/Viewer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>
#include <unordered_map>

#include "app/CommandLine.h"
#include "app/HeadlessRunner.h"
#include "app/viewer/AudioOutput.h"
#include "app/viewer/KeyBindings.h"
#include "app/viewer/Overlay.h"
#include "app/viewer/PrimitiveRenderer.h"
#include "app/viewer/SceneRenderer.h"
#include "app/viewer/UiRenderer.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/ParticleEffects.h"
#include "platform/present/Input.h"
#include "platform/present/Rendering.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Application.h"

#ifndef TRIMORPH_UI_FONT
#define TRIMORPH_UI_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace tri::viewer {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Falls back with a warning when the value is not three numbers, and silently when the key is
// absent or the vector is too short to point anywhere.
glm::vec3 vec3Setting(const nlohmann::json& j, const char* key, glm::vec3 fallback) {
  if (!j.contains(key)) return fallback;
  const auto& v = j[key];
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
    Debug::logWarning(std::string("viewer: settings.json: viewer.") + key + " must be [x, y, z]; the default is used");
    return fallback;
  }
  glm::vec3 r(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  // Negated so that a NaN length, which fails the comparison, is turned away along with near-zero
  // vectors such as [0, 0, 0].
  if (!(glm::length(r) > 1e-4f)) return fallback;
  return r;
}

// Both bounds are allowed: with lo 0 and hi 16, 16 passes, while 32 or the string "4" logs a
// warning and gives the fallback.
float floatSetting(const nlohmann::json& j, const char* key, float fallback, float lo, float hi) {
  if (!j.contains(key)) return fallback;
  if (!j[key].is_number() || !(j[key].get<float>() >= lo && j[key].get<float>() <= hi)) {
    Debug::logWarning(std::string("viewer: settings.json: viewer.") + key + " must be a number from " +
                      std::to_string(lo) + " to " + std::to_string(hi) + "; the default is used");
    return fallback;
  }
  return j[key].get<float>();
}

}  // namespace

// Holds what lives as long as the window. open() fills exactly one of scene and plain before it
// installs the present hook, and render() relies on that choice.
struct Viewer::Impl {
  Engine& engine;
  ViewerOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<SceneRenderer> scene;        // the full renderer, or
  std::unique_ptr<PrimitiveRenderer> plain;    // the primitives-only one
  ParticleEffects effects;
  RenderFrame frame;  // the draw list, its storage reused frame to frame
  std::unique_ptr<UiRenderer> ui;
  std::unique_ptr<Overlay> overlay;
  std::unique_ptr<AudioOutput> audio;
  KeyBindings keys;
  FrameParts parts;
  bool mouseDown = false;
  std::unordered_map<SDL_FingerID, int> fingers;
  std::optional<Clock::time_point> lastFrame;
  struct Shot {
    std::int64_t frame;
    std::filesystem::path file;
  };
  std::vector<Shot> shots;
  std::vector<std::string> shotErrors;

  explicit Impl(Engine& e) : engine(e) {}
  // Also runs when open() gives up halfway, so the context and window are tested before release.
  // The hook goes first because it holds a raw pointer to this object.
  ~Impl() {
    engine.setPresentHook({});
    // GL objects go while their context is current; the window last.
    overlay.reset();
    ui.reset();
    scene.reset();
    plain.reset();
    audio.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  // Never less than 1 by 1, since render() divides width by height for the aspect ratio.
  glm::ivec2 drawable() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
  }

  // Window coordinates (y down, points) to the screen pixels that touches use (y up, drawable pixels).
  glm::vec2 toScreen(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    glm::ivec2 d = drawable();
    float sx = ww > 0 ? static_cast<float>(d.x) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 ? static_cast<float>(d.y) / static_cast<float>(wh) : 1.0f;
    // In an 800x600 window with a 1600x1200 drawable, (100, 50) scales to (200, 100) and flips to
    // (200, 1100).
    return {x * sx, static_cast<float>(d.y) - y * sy};
  }

  void touch(int id, glm::vec2 at, TouchPhase phase) {
    Touch t;
    t.fingerId = id;
    t.position = at;
    t.phase = phase;
    Input::queueTouch(t);
  }

  // Gives a small number that stays the same while a finger is down. If fingers 1 and 2 are down
  // and 1 lifts, the next finger to land gets 1 again. With create false, an unknown finger gives
  // -1.
  int fingerId(SDL_FingerID f, bool create) {
    auto it = fingers.find(f);
    if (it != fingers.end()) return it->second;
    if (!create) return -1;
    // The mouse is finger 0; real fingers take the smallest free number from 1.
    int id = 1;
    while (std::any_of(fingers.begin(), fingers.end(), [&](const auto& kv) { return kv.second == id; })) ++id;
    fingers.emplace(f, id);
    return id;
  }

  // False when the window should close.
  bool events() {
    SDL_Event e;
    bool open = true;
    glm::ivec2 d = drawable();
    while (SDL_PollEvent(&e)) {
      // The overlay sees events first; what it takes never reaches the keys or touches.
      if (overlay && overlay->event(e)) continue;
      switch (e.type) {
        case SDL_QUIT:
          open = false;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Releases may go unseen once focus is gone, so held keys and the mouse touch are let
            // go here. The cancelled touch carries (0, 0), not the pointer's place.
            keys.releaseAll();
            if (mouseDown) touch(0, {0, 0}, TouchPhase::Canceled);
            mouseDown = false;
          }
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (e.key.keysym.sym == SDLK_F1) {
            // Repeats are skipped, or holding F1 would flip the overlay on and off.
            if (e.type == SDL_KEYDOWN && !e.key.repeat && overlay) overlay->toggle();
            break;
          }
          keys.key(engine, e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          mouseDown = true;
          touch(0, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), TouchPhase::Began);
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown) break;
          touch(0, toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), TouchPhase::Moved);
          break;
        case SDL_MOUSEBUTTONUP:
          // A release with no press on record is dropped, as when a focus loss has already
          // cancelled the touch.
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown) break;
          mouseDown = false;
          touch(0, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), TouchPhase::Ended);
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          // Finger positions are fractions of the window.
          glm::vec2 at(e.tfinger.x * static_cast<float>(d.x), (1.0f - e.tfinger.y) * static_cast<float>(d.y));
          // Only a landing finger may claim a number; motion or lifting of one not on record gives
          // -1 and is ignored.
          int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
          if (id < 0) break;
          TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                             : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                      : TouchPhase::Moved;
          touch(id, at, phase);
          if (e.type == SDL_FINGERUP) fingers.erase(e.tfinger.fingerId);
          break;
        }
        default:
          break;
      }
    }
    return open;
  }

  // Runs as the present hook inside engine.frame(), or directly from Viewer::render(). It times
  // the scene and the UI separately, so that frame() can subtract both from the engine's total.
  void render() {
    glm::ivec2 d = drawable();
    Scene* s = engine.scenes().current();
    auto t = Clock::now();
    if (s) {
      collectRenderFrame(*s, static_cast<float>(d.x) / static_cast<float>(d.y), frame);
    } else {
      // The renderer still gets a frame when no scene is loaded; emptying it keeps the last
      // scene's items from being drawn again.
      frame = RenderFrame{};
    }
    parts.renderItems = frame.items.size();
    if (scene) {
      if (s) {
        effects.update(*s, Time::timeAsDouble());
        effects.appendTo(frame);
      }
      scene->draw(frame, d.x, d.y);
      parts.sceneDrawCalls = scene->drawCalls();
      parts.shadowDrawCalls = scene->shadowDrawCalls();
      parts.visibleItems = scene->visibleItems();
      parts.shadowMs = scene->passTimes().shadowMs;
      parts.particlesMs = scene->passTimes().particlesMs;
      parts.particles = frame.sprites.size();
    } else {
      plain->draw(frame, d.x, d.y);
      parts.sceneDrawCalls = plain->drawCalls();
      parts.shadowDrawCalls = 0;
      parts.visibleItems = frame.items.size();
    }
    parts.sceneMs = msSince(t);
    t = Clock::now();
    if (s) ui->draw(*s, engine.assets(), d.x, d.y);
    // GL calls may return before the GPU has done the work; waiting here counts what is left of it
    // in uiMs.
    if (options.timePasses) glFinish();
    parts.uiMs = msSince(t);
    parts.uiDrawCalls = s ? ui->drawCalls() : 0;
  }

  // Reads the back buffer, so it has to run before the swap, after which that buffer's content is
  // undefined.
  std::vector<unsigned char> pixels(int& w, int& h) const {
    glm::ivec2 d = drawable();
    w = d.x;
    h = d.y;
    std::vector<unsigned char> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL reads bottom row first; images are written top row first.
    std::vector<unsigned char> flipped(rows.size());
    std::size_t stride = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
      std::copy_n(rows.data() + static_cast<std::size_t>(h - 1 - y) * stride, stride,
                  flipped.data() + static_cast<std::size_t>(y) * stride);
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // the window is opaque
    return flipped;
  }
};

Viewer::Viewer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Viewer::~Viewer() = default;

std::unique_ptr<Viewer> Viewer::open(Engine& engine, const ViewerOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Viewer> {
    if (error) *error = why;
    return nullptr;
  };
  auto env = [](const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v;
  };
  // Asking SDL with nothing to ask only yields warnings about missing desktops on the terminal.
  if (!env("DISPLAY") && !env("WAYLAND_DISPLAY") && !env("SDL_VIDEODRIVER")) return fail("no display");
  // Touches are touches and the mouse is the mouse: neither is to be reported twice as the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(std::string("SDL: ") + SDL_GetError());
  // Made only once SDL is up, because ~Impl shuts the subsystems down; from here on, each early
  // return cleans up through it.
  auto impl = std::make_unique<Impl>(engine);
  impl->options = options;
  // Without a display SDL falls back to drawing off screen; that is no window unless asked for by name.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !env("SDL_VIDEODRIVER")) return fail("no display");
  // With exceptions off, bad JSON parses to a discarded value; that is no object, so it is
  // replaced by an empty one and the defaults apply.
  nlohmann::json settings = nlohmann::json::parse(engine.settings().getJson("viewer"), nullptr, false);
  if (!settings.is_object()) settings = nlohmann::json::object();
  std::string renderer = options.renderer.empty() ? settings.value("renderer", std::string("full")) : options.renderer;
  if (renderer != "full" && renderer != "primitives") {
    Debug::logWarning("viewer: settings.json: viewer.renderer must be \"full\" or \"primitives\"; full is used");
    renderer = "full";
  }
  // Smoothed edges where the context offers them; the primitives baseline goes without, as it always did.
  int samples = renderer == "full" ? static_cast<int>(floatSetting(settings, "msaa", 4, 0, 16)) : 0;
  // Runs at most twice: a try with samples that yields no window or no context is repeated without
  // them. The attributes must be set before SDL_CreateWindow, so the window is made anew as well.
  for (;;) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (impl->window) impl->context = SDL_GL_CreateContext(impl->window);
    if ((impl->window && impl->context) || samples == 0) break;
    if (impl->window) SDL_DestroyWindow(impl->window);
    impl->window = nullptr;
    samples = 0;
  }
  if (!impl->window) return fail(std::string("SDL window: ") + SDL_GetError());
  if (!impl->context) return fail(std::string("OpenGL 3.3 core context: ") + SDL_GetError());
  // libepoxy gives ten times the major version plus the minor, so 33 is 3.3. It needs a current
  // context, which SDL_GL_CreateContext has provided.
  if (epoxy_gl_version() < 33) return fail("OpenGL 3.3 is not available (" + std::to_string(epoxy_gl_version()) + ")");
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

  LightSettings light;
  light.direction = vec3Setting(settings, "lightDirection", light.direction);
  light.ambient = floatSetting(settings, "ambient", light.ambient, 0, 1);
  MinimapSettings map;
  map.size = floatSetting(settings, "minimapSize", map.size, 0, 4096);
  std::string font = settings.value("font", std::string(TRIMORPH_UI_FONT));
  try {
    if (renderer == "full") {
      RendererSettings rs;
      // Only a literal false turns shadows off; a missing key or any other value leaves them on.
      rs.shadows = !settings.contains("shadows") || settings["shadows"] != false;
      rs.shadowMapSize = static_cast<int>(floatSetting(settings, "shadowMapSize", 2048, 256, 4096));
      rs.shadowRadius = floatSetting(settings, "shadowRadius", rs.shadowRadius, 5, 500);
      rs.timePasses = options.timePasses;
      impl->scene = std::make_unique<SceneRenderer>(rs);
    } else {
      impl->plain = std::make_unique<PrimitiveRenderer>(light);
    }
    impl->ui = std::make_unique<UiRenderer>(font, map);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  impl->overlay = std::make_unique<Overlay>(impl->window, impl->context);
  if (options.audio) impl->audio = std::make_unique<AudioOutput>();
  impl->keys = KeyBindings::fromSettings(engine.settings());
  glm::ivec2 d = impl->drawable();
  Input::setScreenSize(static_cast<float>(d.x), static_cast<float>(d.y));
  // The engine calls back between LateUpdate and the end of its frame: the picture is of that frame.
  Impl* m = impl.get();
  engine.setPresentHook([m] { m->render(); });
  return std::unique_ptr<Viewer>(new Viewer(std::move(impl)));
}

// One turn of the loop: input, script, engine step with drawing, overlay, screenshots, audio,
// swap. A request to close or quit still lets this frame finish and be shown before false is
// returned.
bool Viewer::frame(std::int64_t index, HeadlessRunner* script) {
  Impl& m = *impl_;
  auto start = Clock::now();
  bool open = m.events();
  glm::ivec2 d = m.drawable();
  // The UI lays out for the window as it is now, so a resize keeps every anchor in place.
  Input::setScreenSize(static_cast<float>(d.x), static_cast<float>(d.y));
  m.keys.applyStick(m.engine);
  bool quit = script ? script->applyFrame(index) : false;
  // The first frame has no earlier start to measure from and takes this step.
  float dt = 1.0f / 60.0f;
  if (m.options.fixedDt) {
    dt = *m.options.fixedDt;
  } else if (m.lastFrame) {
    // A stall (a dragged window, a debugger) must not turn into one huge step.
    dt = static_cast<float>(std::chrono::duration<double>(start - *m.lastFrame).count());
    // A two-second stall counts as 0.25 s, and the lower limit keeps the step above zero.
    dt = std::clamp(dt, 1e-4f, 0.25f);
  }
  m.lastFrame = start;
  auto t = Clock::now();
  m.engine.frame(dt);  // draws the scene and the UI through the present hook
  if (script && script->savedAsAwaited()) quit = true;
  // Drawing ran inside engine.frame(), so a 12 ms call with 5 ms of scene and 2 ms of UI leaves 5
  // ms for the engine.
  m.parts.engineMs = msSince(t) - m.parts.sceneMs - m.parts.uiMs;
  t = Clock::now();
  // The present and frame times in parts are still the previous frame's here, as they are set
  // after the swap.
  if (m.overlay) m.overlay->draw(m.engine, m.parts);
  // Comes after the overlay, so a visible overlay is in the picture, and before the swap.
  for (auto it = m.shots.begin(); it != m.shots.end();) {
    if (it->frame != index) {
      ++it;
      continue;
    }
    int w = 0, h = 0;
    std::vector<unsigned char> px = m.pixels(w, h);
    std::string error;
    if (!writePng(it->file, w, h, px, &error)) m.shotErrors.push_back(error);
    it = m.shots.erase(it);
  }
  if (m.audio) m.audio->update(m.engine);
  SDL_GL_SwapWindow(m.window);
  m.parts.presentMs = msSince(t);
  m.parts.frameMs = msSince(start);
  return open && !quit && !m.engine.quitRequested();
}

// Draws the current scene without stepping the engine or swapping, so readPixels() can fetch the
// picture.
void Viewer::render() { impl_->render(); }

// The picture is taken in the frame() call given this same index, and the request is dropped then
// even if the write fails.
void Viewer::screenshotAfter(std::int64_t index, std::filesystem::path file) {
  impl_->shots.push_back({index, std::move(file)});
}

const std::vector<std::string>& Viewer::screenshotErrors() const { return impl_->shotErrors; }

std::vector<unsigned char> Viewer::readPixels(int& width, int& height) const { return impl_->pixels(width, height); }

glm::ivec2 Viewer::drawableSize() const { return impl_->drawable(); }
const FrameParts& Viewer::parts() const { return impl_->parts; }
std::uint32_t Viewer::windowId() const { return SDL_GetWindowID(impl_->window); }
bool Viewer::audioAvailable() const { return impl_->audio && impl_->audio->available(); }
// Toggles only on a difference, so repeating a call changes nothing.
void Viewer::setOverlayVisible(bool on) {
  if (impl_->overlay && impl_->overlay->visible() != on) impl_->overlay->toggle();
}

// Expects RGBA rows without padding, top row first: 2 by 2 pixels need at least 16 bytes, and
// extra bytes are ignored.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<unsigned char>& rgba,
              std::string* error) {
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    if (error) *error = "screenshot: no image to write to '" + printable(file.string()) + "'";
    return false;
  }
  if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
    if (error) *error = "screenshot: cannot write '" + printable(file.string()) + "'; check that its folder exists";
    return false;
  }
  return true;
}

// An empty result means no window opened and nothing was played; otherwise 0, or 1 when a
// screenshot failed or was never reached.
std::optional<int> playInWindow(Engine& engine, HeadlessRunner& runner, const RunOptions& options, std::ostream& err) {
  ViewerOptions vo;
  if (options.dtGiven) vo.fixedDt = options.dt;
  if (options.renderer) vo.renderer = *options.renderer;
  std::string error;
  std::unique_ptr<Viewer> viewer = Viewer::open(engine, vo, &error);
  if (!viewer) {
    err << "trimorph: no window can open (" << error << ")" << (options.screenshots.empty() ? "; playing headless" : "")
        << '\n';
    return std::nullopt;
  }
  // With a window, outside pages may open in the desktop's browser.
  Application::setHeadless(false);
  // While this is -1 no frame has run, so even a screenshot of frame 0 counts as missed.
  std::int64_t last = -1;
  for (const auto& s : options.screenshots) viewer->screenshotAfter(s.frame, s.file);
  for (std::int64_t f = 0; !options.framesGiven || f < options.frames; ++f) {
    last = f;
    if (!viewer->frame(f, &runner)) break;
  }
  int code = 0;
  for (const std::string& e : viewer->screenshotErrors()) {
    err << "trimorph: " << e << '\n';
    code = 1;
  }
  for (const auto& s : options.screenshots)
    if (s.frame > last) {
      err << "trimorph: screenshot: frame " << s.frame << " was never drawn (the run ended after frame " << last
          << "); '" << printable(s.file.string()) << "' not written\n";
      code = 1;
    }
  viewer.reset();
  Application::setHeadless(true);
  return code;
}

}  // namespace tri::viewer
