#pragma once
// Shared by the fuzz harnesses: one quiet engine on a private copy of the project's assets, with
// every component type registered, and a throw-away data folder per process.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/DemoTypes.h"
#include "mission/GameTypes.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "support/GameFlags.h"

namespace tri::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own under the temporary folder (several fuzzers may run at once).
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("trimorph-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A copy of the project's assets that a harness may change (a symlink would be refused as leaving the folder).
inline std::filesystem::path assetsCopy() {
  auto dir = scratch() / "assets";
  if (!std::filesystem::exists(dir))
    std::filesystem::copy(TRIMORPH_SOURCE_ASSETS, dir, std::filesystem::copy_options::recursive);
  return dir;
}

// Registers everything once and mutes the log: the harnesses look for crashes, not lines.
inline void quietSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  registerEngineTypes();
  registerGameTypes();
  registerDemoTypes();
  setLogSink([](LogLevel, const std::string&) {});
}

// One engine for the whole process, on the project's assets.
inline Engine& engine() {
  static std::unique_ptr<Engine> e = [] {
    quietSetUp();
    EngineOptions o;
    o.assetsDir = assetsCopy();
    o.dataDir = scratch() / "data";
    return std::make_unique<Engine>(o);
  }();
  return *e;
}

}  // namespace tri::fuzz
