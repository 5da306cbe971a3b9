#include "app/desktop/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <unistd.h>
#include <fcntl.h>
#include <chrono>
#include <ostream>

#include "app/CommandLine.h"
#include "app/GlContextAsk.h"
#include "app/Runner.h"
#include "app/viewer/AudioOutput.h"
#include "app/viewer/FrameRenderer.h"
#include "app/viewer/KeyBindings.h"
#include "app/viewer/Overlay.h"
#include "app/viewer/SdlInput.h"
#include "platform/core/Log.h"
#include "platform/present/Input.h"
#include "platform/runtime/Engine.h"

namespace tri::desktop {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

struct Window::Impl {
  Engine& engine;
  WindowOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<viewer::FrameRenderer> renderer;
  std::unique_ptr<viewer::Overlay> overlay;
  std::unique_ptr<viewer::AudioOutput> audio;
  std::unique_ptr<viewer::SdlInput> input;
  viewer::FrameParts parts;
  int samples = 0;
  std::optional<Clock::time_point> lastFrame;
  Clock::time_point frameStart;
  Runner idle;  // plays frames that come without a script
  struct Shot {
    std::int64_t frame;
    std::filesystem::path file;
  };
  std::vector<Shot> shots;
  std::vector<Shot> asked;  // every screenshot asked for, to report those whose frame never came
  std::vector<std::string> shotErrors;

  explicit Impl(Engine& e) : engine(e), idle(e, InputScript{}) {}
  ~Impl() {
    engine.setPresentHook({});
    // GL objects go while their context is current; the window last.
    overlay.reset();
    renderer.reset();
    audio.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  glm::ivec2 drawable() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
  }

  void render() {
    glm::ivec2 d = drawable();
    renderer->draw(d.x, d.y, parts);
  }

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

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::open(Engine& engine, const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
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
  auto impl = std::make_unique<Impl>(engine);
  impl->options = options;
  // Without a display SDL falls back to drawing off screen; that is no window unless asked for by name.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !env("SDL_VIDEODRIVER")) return fail("no display");
  viewer::FrameRendererOptions fro;
  fro.renderer = viewer::chooseRenderer(engine, options.renderer);
  fro.timePasses = options.timePasses;
  // Smoothed edges where the context offers them; without, the window opens all the same. Whether the
  // renderer runs on the CPU is known only once a context is made: then the window is made again with
  // the samples asked for there.
  int samples = viewer::msaaSamples(engine, fro.renderer);
  bool probed = false;
  // A window larger than its screen would be drawn and laid out for pixels nobody sees; on a small
  // screen (a virtual display of a phone's size included) it opens at the screen's size instead.
  int width = options.width, height = options.height;
  if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
  }
  for (;;) {
    askForGlContext(SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, samples);
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (impl->window) impl->context = SDL_GL_CreateContext(impl->window);
    bool made = impl->window && impl->context;
    int wanted = samples;
    if (made && samples > 0 && !probed) {
      probed = true;
      wanted = viewer::msaaSamples(engine, fro.renderer, viewer::cheapPixels(engine));
    }
    if (made && wanted == samples) break;
    if (!made && samples == 0) break;
    if (impl->context) SDL_GL_DeleteContext(impl->context);
    if (impl->window) SDL_DestroyWindow(impl->window);
    impl->context = nullptr;
    impl->window = nullptr;
    // Not made: the context has no multisampling to offer, and the window opens without.
    samples = made ? wanted : 0;
  }
  impl->samples = samples;
  if (!impl->window) return fail(std::string("SDL window: ") + SDL_GetError());
  if (!impl->context) return fail(std::string("OpenGL 3.3 core context: ") + SDL_GetError());
  if (epoxy_gl_version() < 33) return fail("OpenGL 3.3 is not available (" + std::to_string(epoxy_gl_version()) + ")");
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

  try {
    impl->renderer = std::make_unique<viewer::FrameRenderer>(engine, fro);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  impl->overlay = std::make_unique<viewer::Overlay>(impl->window, impl->context);
  if (options.audio) impl->audio = std::make_unique<viewer::AudioOutput>();
  impl->input = std::make_unique<viewer::SdlInput>(viewer::KeyBindings::fromSettings(engine.settings()));
  glm::ivec2 d = impl->drawable();
  Input::setScreenSize(static_cast<float>(d.x), static_cast<float>(d.y));
  // The engine calls back between LateUpdate and the end of its frame: the picture is of that frame.
  Impl* m = impl.get();
  engine.setPresentHook([m] { m->render(); });
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::beginFrame() {
  Impl& m = *impl_;
  m.frameStart = Clock::now();
  bool open = m.input->poll(m.engine, m.window, m.drawable(), m.overlay.get());
  glm::ivec2 d = m.drawable();
  // The UI lays out for the window as it is now, so a resize keeps every anchor in place.
  Input::setScreenSize(static_cast<float>(d.x), static_cast<float>(d.y));
  m.input->applyStick(m.engine);
  m.input->applyHolds(m.engine);
  return open;
}

std::optional<float> Window::frameSeconds() {
  Impl& m = *impl_;
  float dt = 1.0f / 60.0f;
  if (m.options.fixedDt) {
    dt = *m.options.fixedDt;
  } else if (m.lastFrame) {
    // A stall (a dragged window, a debugger) must not turn into one huge step.
    dt = static_cast<float>(std::chrono::duration<double>(m.frameStart - *m.lastFrame).count());
    dt = std::clamp(dt, 1e-4f, 0.25f);
  }
  m.lastFrame = m.frameStart;
  return dt;
}

void Window::endFrame(std::int64_t index) {
  Impl& m = *impl_;
  m.parts.engineMs = msSince(m.frameStart) - m.parts.sceneMs - m.parts.uiMs;
  auto t = Clock::now();
  if (m.overlay) m.overlay->draw(m.engine, m.parts);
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
  m.parts.frameMs = msSince(m.frameStart);
}

bool Window::frame(std::int64_t index, Runner* script) {
  Runner& runner = script ? *script : impl_->idle;
  return runner.step(index, 1.0f / 60.0f, this);
}

int Window::close(std::int64_t lastFrame, std::ostream& err) {
  int code = 0;
  for (const std::string& e : impl_->shotErrors) {
    err << "trimorph: " << e << '\n';
    code = kExitScreenshotNotWritten;
  }
  // A run that ends sooner than a screenshot asked for (the game won, the window closed) has still
  // done what it was run for: a warning, and the run's own status.
  for (const auto& s : impl_->asked)
    if (s.frame > lastFrame)
      err << "trimorph: warning: screenshot: frame " << s.frame << " was never drawn (the run ended after frame "
          << lastFrame << "); '" << printable(s.file.string(), kMaxQuotedText) << "' not written\n";
  return code;
}

void Window::render() { impl_->render(); }

void Window::screenshotAfter(std::int64_t index, std::filesystem::path file) {
  impl_->shots.push_back({index, file});
  impl_->asked.push_back({index, std::move(file)});
}

const std::vector<std::string>& Window::screenshotErrors() const { return impl_->shotErrors; }

std::vector<unsigned char> Window::readPixels(int& width, int& height) const { return impl_->pixels(width, height); }

glm::ivec2 Window::drawableSize() const { return impl_->drawable(); }
const viewer::FrameParts& Window::parts() const { return impl_->parts; }
viewer::SceneStats Window::sceneStats() const { return impl_->renderer->sceneStats(); }
viewer::PassTimes Window::passTimes() const { return impl_->renderer->passTimes(); }
int Window::samples() const { return impl_->samples; }
std::uint32_t Window::windowId() const { return SDL_GetWindowID(impl_->window); }
bool Window::audioAvailable() const { return impl_->audio && impl_->audio->available(); }
void Window::setOverlayVisible(bool on) {
  if (impl_->overlay && impl_->overlay->visible() != on) impl_->overlay->toggle();
}

namespace {

bool writeAllTo(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Puts `bytes` at `file` whole or not at all; false with `why` set (the system's reason).
bool replaceWhole(const std::filesystem::path& file, const std::string& bytes, std::string& why) {
  std::error_code ec;
  const auto target = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(target)) {
    why = "it is a folder";
    return false;
  }
  if (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target)) {
    // A device or a pipe cannot be renamed over; what it takes is checked byte for byte.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    const bool ok = fd >= 0 && writeAllTo(fd, bytes);
    why = ok ? "" : std::strerror(errno);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
      why = std::strerror(errno);
      return false;
    }
    return ok;
  }
  // Through a link to a file the file is replaced, not the link.
  std::filesystem::path name = file;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec)) && std::filesystem::exists(target))
    name = std::filesystem::canonical(file, ec);
  if (ec) name = file;
  const std::filesystem::path folder = name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder /
           ("." + name.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = writeAllTo(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) why = std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && ::rename(temp.c_str(), name.c_str()) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<unsigned char>& rgba,
              std::string* error) {
  const std::string shown = "'" + printable(file.string(), kMaxQuotedText) + "'";
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    if (error) *error = "screenshot: no image to write to " + shown;
    return false;
  }
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) || png.empty()) {
    if (error) *error = "screenshot: the image for " + shown + " could not be encoded";
    return false;
  }
  std::string why;
  if (!replaceWhole(file, png, why)) {
    if (error) *error = "screenshot: cannot write " + shown + " (" + printable(why) + "); it was not written";
    return false;
  }
  return true;
}

std::unique_ptr<Host> openWindow(Engine& engine, const RunOptions& options, std::ostream& err) {
  WindowOptions wo;
  if (options.dtGiven) wo.fixedDt = options.dt;
  if (options.renderer) wo.renderer = *options.renderer;
  std::string error;
  std::unique_ptr<Window> window = Window::open(engine, wo, &error);
  if (!window) {
    err << "trimorph: no window can open (" << error << ")" << (options.screenshots.empty() ? "; playing headless" : "")
        << '\n';
    return nullptr;
  }
  for (const auto& s : options.screenshots) window->screenshotAfter(s.frame, s.file);
  return window;
}

}  // namespace tri::desktop
