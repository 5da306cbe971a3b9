#pragma once
#include "platform/core/Random.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"

namespace tri {

// The part of the running engine that the object model needs: its clock, random source and settings,
// and the quit request. The composition root (runtime/Engine) derives from it; core reaches the
// running engine only through this, so it never depends on the subsystems built above it.
// Exactly one is current at a time: the last constructed and not yet destroyed.
class EngineCore {
 public:
  EngineCore(const EngineCore&) = delete;
  EngineCore& operator=(const EngineCore&) = delete;

  static EngineCore& current();  // throws std::logic_error when no engine runs
  static EngineCore* tryCurrent();

  const Settings& settings() const { return settings_; }
  Clock& clock() { return clock_; }
  Random& random() { return random_; }
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

 protected:
  // Becomes the current engine; the destructor hands back to the one that was current before.
  EngineCore();
  virtual ~EngineCore();

  Settings settings_;
  Clock clock_;
  Random random_;

 private:
  bool quit_ = false;
  EngineCore* previous_ = nullptr;
};

}  // namespace tri
