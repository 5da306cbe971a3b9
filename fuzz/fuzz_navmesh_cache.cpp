// Navigation-mesh cache files as a scene load finds them: the input is the Detour tile, framed
// as the game frames it under the scene's own key (key, tile id and checksum made to match, so the
// input reaches the tile checks and Detour instead of stopping at the checksum). The gameplay
// scene is loaded on it and its enemies chase for a second.
#include <cstring>
#include <fstream>
#include <iterator>

#include "FuzzSupport.h"
#include "app/Runner.h"
#include "app/InputScript.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/scene/SceneManager.h"

namespace {

// Where the cache file keeps its key (see NavMeshCache.cpp).
constexpr std::size_t kKeyAt = 16;

struct Cached {
  std::unique_ptr<tri::Engine> engine;
  std::filesystem::path file;
  std::uint64_t key = 0;
};

// Builds the gameplay scene's mesh once, so the cache holds a real file whose header can be reused.
Cached& cached() {
  static Cached c = [] {
    using namespace tri;
    fuzz::quietSetUp();
    Cached made;
    EngineOptions o;
    o.assetsDir = fuzz::assetsCopy();
    o.dataDir = fuzz::scratch() / "navcache-data";
    o.cacheDir = fuzz::scratch() / "navcache";
    made.engine = std::make_unique<Engine>(o);
    std::string error;
    if (!made.engine->scenes().loadNow("Gameplay", &error)) __builtin_trap();
    for (const auto& e : std::filesystem::directory_iterator(o.cacheDir)) made.file = e.path();
    std::ifstream in(made.file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < kKeyAt + sizeof made.key) __builtin_trap();
    std::memcpy(&made.key, bytes.data() + kKeyAt, sizeof made.key);
    return made;
  }();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tri;
  Cached& c = cached();
  {
    const std::string bytes = nav::cacheFileBytes(c.key, data, size);
    std::ofstream out(c.file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  test::resetGameFlags();
  std::string error;
  if (!c.engine->scenes().loadNow("Gameplay", &error)) __builtin_trap();
  auto script = InputScript::parse("0 click Canvas/ObjectiveDialog/OkButton\n", "fuzz.txt", &error);
  Runner runner(*c.engine, std::move(*script));
  runner.run(60, 1.0f / 60.0f);
  c.engine->scenes().unload();
  return 0;
}
