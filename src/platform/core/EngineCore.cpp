/*
 * Tracks the current engine in one global pointer; each engine remembers its predecessor and
 * restores it on destruction, so nested engines must end in reverse order.
 */
#include "platform/core/EngineCore.h"

#include <stdexcept>

namespace tri {

namespace {
EngineCore* g_current = nullptr;
}

EngineCore::EngineCore() : previous_(g_current) { g_current = this; }

EngineCore::~EngineCore() {
  dropState();
  g_current = previous_;
}

// Popping from the back destroys the state with the highest slot first.
void EngineCore::dropState() {
  while (!owned_.empty()) owned_.pop_back();
  provided_.clear();
}

std::size_t EngineCore::nextSlot() {
  static std::size_t next = 0;
  return next++;
}

EngineCore& EngineCore::current() {
  if (!g_current) throw std::logic_error("no engine is running");
  return *g_current;
}

EngineCore* EngineCore::tryCurrent() { return g_current; }

Scene& EngineCore::scene() {
  Scene* s = currentScene();
  if (!s) throw std::logic_error("no scene is loaded");
  return *s;
}

}  // namespace tri
