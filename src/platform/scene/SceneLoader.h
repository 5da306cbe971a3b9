#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Scene.h"
#include "platform/scene/Assets.h"

namespace tri {

struct SceneLoadResult {
  std::unique_ptr<Scene> scene;  // null on error
  std::string error;             // "scene: NAME.json: object 'A/B': field 'f': ..." on error
};

// Builds assets/scenes/NAME.json. Everything is validated before anything is built; the result
// is an unawakened scene (the scene manager runs its first activation).
SceneLoadResult loadSceneFile(Assets& assets, std::string_view name, int buildIndex);
// The same from text; `fileLabel` names the source in errors.
SceneLoadResult loadSceneText(Assets& assets, std::string_view fileLabel, std::string_view json, int buildIndex,
                              bool inert = false);

}  // namespace tri
