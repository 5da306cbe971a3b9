// Scene files through the real loader, then a few frames of whatever loaded.
#include <memory>

#include "FuzzSupport.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tri;
  Engine& e = fuzz::engine();
  SceneLoadResult r = loadSceneText(e.assets(), "fuzz.json", fuzz::text(data, size), 0);
  if (r.scene) {
    test::resetGameFlags();
    e.scenes().adopt(std::move(r.scene));
    for (int i = 0; i < 4; ++i) e.frame(1.0f / 60.0f);
    e.scenes().unload();
  }
  return 0;
}
