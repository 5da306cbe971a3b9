#pragma once
// Scene and template files.
//
// A scene, assets/scenes/NAME.json, is { "objects": [ OBJECT, ... ] } (its roots, in order); no
// other top-level key is allowed. A template, assets/templates/NAME.json, is one OBJECT (its root).
// NAME holds letters, digits, '_' and '-' only.
//
// OBJECT = { "name": non-empty, no '/' or '#' (required), "tag": string ("Untagged"),
//            "layer": 0..31, "active": bool (true), "position" / "rotation" / "scale": [x, y, z],
//            "components": [ COMPONENT, ... ], "children": [ OBJECT, ... ] }
//   position, rotation (Euler degrees, see math::euler) and scale are local to the parent; each
//   value is finite and within +-1e6.
// or an embedded template: { "template": "NAME", and optionally "name", "tag", "layer", "active",
//   "position", "rotation", "scale" (replacing the template root's) and "children" (added after the
//   template's own) }. A template that contains itself, directly or through others, is refused.
//
// COMPONENT = { "type": "RegisteredTypeName", "enabled": bool (behaviours only), FIELD: VALUE, ... }
//   "Transform" is implicit and may not be listed.
//
// VALUE by field kind:
//   Bool true/false - Int an integer within 32 bits (1.5 is refused) - Float a finite number -
//   String - Vec3 [x, y, z] - Color [r, g, b] or [r, g, b, a] with channels 0..1, or "#RRGGBB" /
//   "#RRGGBBAA" - Enum one of its registered names, or an integer among its values (any integer
//   when it has no names) - List [ element, ... ] -
//   Object reference "Path/From/Root" (the first object of that name at each level) or null -
//   Component reference "Path#TypeName", or "Path" for the first component of the field's type (a
//   Transform field takes any object path), or null -
//   Template "template:NAME" or null - Asset "asset:relative/path/under/assets" or null.
//   Paths in a template file start at its root's name. References may point into embedded templates.
//
// Limits: 32 MiB per file, 64 levels of hierarchy, 200,000 objects (templates included), 256 levels
// of JSON nesting, keys given once per object. No name, path or asset can reach outside assets/.
// The first problem found is the error; nothing is built until everything has been checked.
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
