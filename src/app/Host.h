#pragma once
// A host is what the runner's frames run in: nothing (headless), a desktop window, or a browser page.
// The runner owns the order of a frame; a host only fills its own steps: the events before the script's
// commands, the clock, and what follows the engine's frame (overlay, screenshots, audio, the swap).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

namespace tri {

class Engine;
struct RunOptions;

class Host {
 public:
  virtual ~Host() = default;
  // Turns the host's events into engine input. False when the player closed the host.
  virtual bool beginFrame() = 0;
  // Real seconds this frame steps by; nullopt: the runner's fixed step.
  virtual std::optional<float> frameSeconds() = 0;
  // After the engine's frame `index` (which drew through the present hook): overlay, screenshots,
  // audio, the swap.
  virtual void endFrame(std::int64_t index) = 0;
  // The run is over after frame `lastFrame` (-1: none ran). Returns the exit code the host adds
  // (0, or 1 when something it was asked for did not happen, said on `err`).
  virtual int close(std::int64_t lastFrame, std::ostream& err) = 0;
};

// Opens the host a run plays in; null when none can open here (it has said why on `err`), and the run
// then goes on headless.
using HostOpener = std::function<std::unique_ptr<Host>(Engine&, const RunOptions&, std::ostream& err)>;

}  // namespace tri
