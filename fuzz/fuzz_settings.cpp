// settings.json as an engine starts on it: parsed, then a scene of its build list loaded and stepped.
#include <fstream>

#include "FuzzSupport.h"
#include "platform/core/Settings.h"
#include "platform/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tri;
  fuzz::quietSetUp();
  std::string error;
  if (!Settings::parse(fuzz::text(data, size), &error)) return 0;
  const auto root = fuzz::scratch() / "settings-assets";
  if (!std::filesystem::exists(root))
    std::filesystem::copy(fuzz::assetsCopy(), root, std::filesystem::copy_options::recursive);
  std::ofstream(root / "settings.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  EngineOptions o;
  o.assetsDir = root;
  o.dataDir = fuzz::scratch() / "settings-data";
  try {
    Engine engine(o);
    const auto list = engine.scenes().buildList();
    for (std::size_t i = 0; i < list.size() && i < 3; ++i) {
      test::resetGameFlags();
      if (!engine.scenes().loadNow(list[i], &error)) continue;
      for (int f = 0; f < 3; ++f) engine.frame(1.0f / 60.0f);
    }
  } catch (const std::runtime_error&) {
    // A refused settings file is a clean error, as the command line shows it.
  }
  return 0;
}
