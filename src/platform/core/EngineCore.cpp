#include "platform/core/EngineCore.h"

#include <stdexcept>

namespace tri {

namespace {
EngineCore* g_current = nullptr;
}

EngineCore::EngineCore() : previous_(g_current) { g_current = this; }

EngineCore::~EngineCore() { g_current = previous_; }

EngineCore& EngineCore::current() {
  if (!g_current) throw std::logic_error("no engine is running");
  return *g_current;
}

EngineCore* EngineCore::tryCurrent() { return g_current; }

}  // namespace tri
