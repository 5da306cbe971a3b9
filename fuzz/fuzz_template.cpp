// Template files as the asset cache loads them, copied into a scene twice and stepped.
#include <fstream>

#include "FuzzSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tri;
  Engine& e = fuzz::engine();
  const auto root = fuzz::assetsCopy();
  std::ofstream(root / "templates" / "FuzzTemplate.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Assets assets(root);  // a fresh cache, so the file is read again
  std::string error;
  TemplateRef t = assets.loadTemplate("FuzzTemplate", &error);
  if (!t) return 0;
  test::resetGameFlags();
  Scene& s = e.scenes().adopt(std::make_unique<Scene>("Fuzz", 0));
  s.instantiate(t, Vector3(0, 0, 0), Quaternion(1, 0, 0, 0));
  e.frame(1.0f / 60.0f);
  s.instantiate(t, Vector3(1, 2, 3), Quaternion(1, 0, 0, 0));
  for (int i = 0; i < 3; ++i) e.frame(1.0f / 60.0f);
  e.scenes().unload();
  return 0;
}
