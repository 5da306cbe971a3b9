#pragma once
// The desktop host: an SDL2 window with an OpenGL 3.3 core context that plays the runner's frames.
// Each frame it turns window events into engine input (the left mouse button and real touches as
// touches, keys through the settings' key table, F1 for the overlay), steps the engine by the clock's
// real time (or a fixed step when asked), draws the scene from the main camera and the UI on top, mixes
// the audio, writes the screenshots due and swaps with vsync. The engine itself stays headless-capable:
// nothing of SDL or OpenGL reaches the engine's or the game's headers.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Host.h"
#include "platform/core/Math.h"

namespace tri {
class Engine;
class Runner;
struct RunOptions;
}  // namespace tri

namespace tri::viewer {
struct FrameParts;
struct SceneStats;  // app/viewer/SceneRenderer.h
struct PassTimes;
}

namespace tri::desktop {

struct WindowOptions {
  int width = 1280;  // window size in screen pixels at start
  int height = 720;
  bool vsync = true;
  std::optional<float> fixedDt;  // seconds per frame; nullopt: the clock's real time
  bool audio = true;
  std::string title = "trimorph";
  // "full" (lit models, shadows, sky, fog, particles) or "primitives" (the plain baseline); empty: the
  // settings' viewer.renderer, else full.
  std::string renderer;
  bool timePasses = false;  // wait for the GPU after each pass so the frame's parts are true (benchmarks)
};

class Window : public Host {
 public:
  // Opens the window for `engine` (which must outlive it). Null with `error` set when no window can
  // open here (no display, or no OpenGL 3.3 core).
  static std::unique_ptr<Window> open(Engine& engine, const WindowOptions& options, std::string* error);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // One frame: events, the script's commands for frame `index` (when `script` is given), the engine's
  // frame (which draws the scene and the UI after LateUpdate), the overlay, due screenshots, audio,
  // swap. False once the window was closed or the game quit.
  bool frame(std::int64_t index, Runner* script = nullptr);
  // Draws the engine's current state without stepping it (benchmarks); no swap.
  void render();
  // Writes the image drawn last as PNG after frame `index` has been drawn.
  void screenshotAfter(std::int64_t index, std::filesystem::path file);
  // Screenshots that could not be written, one message each.
  const std::vector<std::string>& screenshotErrors() const;
  // Reads back the drawn image (RGBA rows, top row first).
  std::vector<unsigned char> readPixels(int& width, int& height) const;

  glm::ivec2 drawableSize() const;
  const viewer::FrameParts& parts() const;
  // What the renderer sent in the last frame (triangles, far versions, shadow casters).
  viewer::SceneStats sceneStats() const;
  viewer::PassTimes passTimes() const;  // each pass of the full renderer in the last frame
  // Samples per pixel of the window's picture (0: not multisampled).
  int samples() const;
  std::uint32_t windowId() const;
  bool audioAvailable() const;
  void setOverlayVisible(bool on);

  // The host's steps of a runner's frame.
  bool beginFrame() override;
  std::optional<float> frameSeconds() override;
  void endFrame(std::int64_t index) override;
  int close(std::int64_t lastFrame, std::ostream& err) override;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The host behind `trimorph` without --headless: the window, with the run's screenshots and fixed step.
// Null when no window can open (said on `err`); the run then goes on headless.
std::unique_ptr<Host> openWindow(Engine& engine, const RunOptions& options, std::ostream& err);

// Writes RGBA rows (top row first) as a PNG file; false with `error` set when it cannot. The file
// appears whole or not at all: it is written beside its name and renamed over it once complete, so a
// full disk leaves an older file as it was. A device or pipe (/dev/stdout) is written straight.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<unsigned char>& rgba,
              std::string* error);

}  // namespace tri::desktop
