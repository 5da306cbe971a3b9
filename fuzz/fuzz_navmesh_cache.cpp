// Navigation-mesh cache files as a scene load finds them: the input is the Detour tile, framed
// with the header the game wrote itself (key and checksum made to match, so the input reaches the
// tile checks and Detour instead of stopping at the checksum). The gameplay scene is loaded on
// it and its enemies chase for a second.
#include <cstring>
#include <fstream>
#include <iterator>

#include "FuzzSupport.h"
#include "app/Runner.h"
#include "app/InputScript.h"
#include "platform/scene/SceneManager.h"

namespace {

// Where the cache file keeps the tile's size and checksum (see NavMeshCache.cpp).
constexpr std::size_t kHeaderBytes = 64, kDataSizeAt = 24, kChecksumAt = 32;

std::uint64_t fnv(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

struct Cached {
  std::unique_ptr<tri::Engine> engine;
  std::filesystem::path file;
  std::string header;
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
    made.header.assign(std::istreambuf_iterator<char>(in), {});
    if (made.header.size() < kHeaderBytes) __builtin_trap();
    made.header.resize(kHeaderBytes);
    return made;
  }();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tri;
  Cached& c = cached();
  std::string header = c.header;
  const std::uint64_t dataSize = size, checksum = fnv(data, size);
  std::memcpy(header.data() + kDataSizeAt, &dataSize, sizeof dataSize);
  std::memcpy(header.data() + kChecksumAt, &checksum, sizeof checksum);
  {
    std::ofstream out(c.file, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
