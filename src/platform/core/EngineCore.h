#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Random.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"

namespace tri {

class Scene;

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

  // The loaded scene, or null when none is loaded.
  virtual Scene* currentScene() = 0;
  // The loaded scene; throws std::logic_error when none is loaded.
  Scene& scene();

  // Per-run state of a subsystem (its input queue, its play log, ...): one T per engine, made on
  // first use and destroyed with the engine, so two engines in one process never share it.
  template <class T>
  T& state() {
    std::shared_ptr<void>& held = slot(owned_, slotOf<T>());
    if (!held) held = std::make_shared<T>();
    return *static_cast<T*>(held.get());
  }

  // A subsystem object the composition root built (the asset store, the scene manager, ...), so
  // that code below the root reaches it without knowing the root. Null when none was provided.
  template <class T>
  T* service() {
    std::size_t i = slotOf<T>();
    return i < provided_.size() ? static_cast<T*>(provided_[i]) : nullptr;
  }

 protected:
  // Becomes the current engine; the destructor hands back to the one that was current before.
  EngineCore();
  virtual ~EngineCore();

  template <class T>
  void provide(T* service) {
    std::size_t i = slotOf<T>();
    if (provided_.size() <= i) provided_.resize(i + 1, nullptr);
    provided_[i] = service;
  }
  // Destroys the per-run state (the composition root calls it after its subsystems are gone).
  void dropState();

  Settings settings_;
  Clock clock_;
  Random random_;

 private:
  // Every type gets a small index of its own on first use, shared by all engines.
  static std::size_t nextSlot();
  template <class T>
  static std::size_t slotOf() {
    static const std::size_t index = nextSlot();
    return index;
  }
  static std::shared_ptr<void>& slot(std::vector<std::shared_ptr<void>>& slots, std::size_t i) {
    if (slots.size() <= i) slots.resize(i + 1);
    return slots[i];
  }

  std::vector<std::shared_ptr<void>> owned_;
  std::vector<void*> provided_;
  bool quit_ = false;
  EngineCore* previous_ = nullptr;
};

// The running engine's T (EngineCore::state), or one process-wide T while no engine runs (tools,
// scene builders in tests), the same way Random falls back to a process default.
template <class T>
T& perRunState() {
  if (EngineCore* e = EngineCore::tryCurrent()) return e->state<T>();
  static T idle;
  return idle;
}

}  // namespace tri
