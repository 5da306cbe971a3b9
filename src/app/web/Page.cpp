#include "app/web/Page.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>

#include "GlApi.h"
#include "app/CommandLine.h"
#include "app/GlContextAsk.h"
#include "app/viewer/AudioOutput.h"
#include "app/viewer/FrameRenderer.h"
#include "app/viewer/KeyBindings.h"
#include "app/viewer/Overlay.h"
#include "app/viewer/SdlInput.h"
#include "platform/present/Input.h"
#include "platform/runtime/Engine.h"
#include "platform/services/Application.h"
#include "platform/services/Prefs.h"

namespace tri::web {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The page's size in CSS pixels (the canvas fills it).
EM_JS(int, pageWidth, (), { return Math.max(1, Math.floor(window.innerWidth)); });
EM_JS(int, pageHeight, (), { return Math.max(1, Math.floor(window.innerHeight)); });

// The page (index.html) writes the data folder to IndexedDB; one write at a time, the last one wins.
EM_JS(void, syncDataFolder, (), {
  if (Module.trimorphSync) Module.trimorphSync();
});

// The page counts the frames drawn and notes when the first one was (milliseconds since the page began).
EM_JS(void, frameDrawn, (), {
  if (Module.onFrameDrawn) Module.onFrameDrawn();
});

EM_JS(int, openInNewTab, (const char* address), {
  // noopener: the opened page gets no handle back to the game's page.
  var w = window.open(UTF8ToString(address), "_blank", "noopener");
  return 1;
});

class Page : public Host {
 public:
  explicit Page(Engine& engine) : engine_(engine) {}
  ~Page() override {
    engine_.setPresentHook({});
    Application::setUrlOpener({});
    overlay_.reset();
    renderer_.reset();
    audio_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool open(std::string& error) {
    // Every finger is a finger and the mouse is the mouse: neither is to be reported twice as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("SDL: ") + SDL_GetError();
      return false;
    }
    // The canvas's own antialiasing where the browser offers it (the settings' viewer.msaa), else none.
    const bool smooth = viewer::msaaSamples(engine_, viewer::chooseRenderer(engine_, "")) > 0;
    askForGlContext(SDL_GL_CONTEXT_PROFILE_ES, 3, 0, smooth ? 4 : 0);
    window_ = SDL_CreateWindow("trimorph", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, pageWidth(), pageHeight(),
                               SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      error = std::string("SDL window: ") + SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_ && smooth) {
      askForGlContext(SDL_GL_CONTEXT_PROFILE_ES, 3, 0, 0);
      context_ = SDL_GL_CreateContext(window_);
    }
    if (!context_) {
      error = std::string("WebGL 2: ") + SDL_GetError();
      return false;
    }
    try {
      renderer_ = std::make_unique<viewer::FrameRenderer>(engine_);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    overlay_ = std::make_unique<viewer::Overlay>(window_, context_);
    audio_ = std::make_unique<viewer::AudioOutput>();
    input_ = std::make_unique<viewer::SdlInput>(viewer::KeyBindings::fromSettings(engine_.settings()));
    fit();
    savesSeen_ = engine_.prefs().saveCount();
    Application::setUrlOpener([](const std::string& address) { return openInNewTab(address.c_str()) != 0; });
    engine_.setPresentHook([this] {
      glm::ivec2 d = drawable();
      renderer_->draw(d.x, d.y, parts_);
    });
    return true;
  }

  bool beginFrame() override {
    frameStart_ = Clock::now();
    fit();
    glm::ivec2 d = drawable();
    bool open = input_->poll(engine_, window_, d, overlay_.get());
    Input::setScreenSize(static_cast<float>(d.x), static_cast<float>(d.y));
    input_->applyStick(engine_);
    input_->applyHolds(engine_);
    return open;
  }

  std::optional<float> frameSeconds() override {
    // Frames follow the display; a tab that was hidden (no frames) must not come back as one huge step.
    float dt = 1.0f / 60.0f;
    if (last_) dt = std::clamp(std::chrono::duration<float>(frameStart_ - *last_).count(), 1e-4f, 0.25f);
    previousStart_ = last_;
    last_ = frameStart_;
    return dt;
  }

  void endFrame(std::int64_t) override {
    parts_.engineMs = msSince(frameStart_) - parts_.sceneMs - parts_.uiMs;
    auto t = Clock::now();
    if (overlay_) overlay_->draw(engine_, parts_);
    if (audio_) audio_->update(engine_);
    SDL_GL_SwapWindow(window_);  // the browser shows the picture when this frame's callback returns
    parts_.presentMs = msSince(t);
    frameDrawn();
    // The browser paces frames to the display: a frame's time is the time from the previous one.
    parts_.frameMs = previousStart_ ? std::chrono::duration<double, std::milli>(frameStart_ - *previousStart_).count()
                                    : msSince(frameStart_);
    const int saves = engine_.prefs().saveCount();
    if (saves != savesSeen_) {
      savesSeen_ = saves;
      syncDataFolder();
    }
  }

  int close(std::int64_t, std::ostream&) override {
    syncDataFolder();
    return 0;
  }

 private:
  glm::ivec2 drawable() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
  }

  // The canvas fills the page; its pixels are the device's (CSS size times the device pixel ratio).
  void fit() {
    const int w = pageWidth(), h = pageHeight();
    const double ratio = emscripten_get_device_pixel_ratio();
    if (w == cssW_ && h == cssH_ && ratio == ratio_) return;
    cssW_ = w;
    cssH_ = h;
    ratio_ = ratio;
    SDL_SetWindowSize(window_, w, h);
    const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
    emscripten_set_canvas_element_size("#canvas", pw, ph);
    emscripten_set_element_css_size("#canvas", w, h);
  }

  Engine& engine_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<viewer::FrameRenderer> renderer_;
  std::unique_ptr<viewer::Overlay> overlay_;
  std::unique_ptr<viewer::AudioOutput> audio_;
  std::unique_ptr<viewer::SdlInput> input_;
  viewer::FrameParts parts_;
  Clock::time_point frameStart_;
  std::optional<Clock::time_point> last_, previousStart_;
  int cssW_ = 0, cssH_ = 0;
  double ratio_ = 0;
  int savesSeen_ = 0;
};

}  // namespace

std::unique_ptr<Host> openPage(Engine& engine, const RunOptions&, std::ostream& err) {
  auto page = std::make_unique<Page>(engine);
  std::string error;
  if (!page->open(error)) {
    err << "trimorph: the page cannot draw (" << error << ")\n";
    return nullptr;
  }
  return page;
}

}  // namespace tri::web
