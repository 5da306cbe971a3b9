#pragma once
// Shared by the scene loader and Assets (templates use the same file format). Not for components.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Scene.h"

namespace tri {
class Assets;
}

namespace tri::loader {

inline constexpr std::size_t kMaxFileBytes = std::size_t{32} << 20;  // 32 MiB per scene or template file
inline constexpr int kMaxHierarchyDepth = 64;                        // roots are depth 1
inline constexpr std::size_t kMaxObjects = 200000;                   // per file, embedded templates included
inline constexpr std::size_t kMaxJsonDepth = 256;                    // arrays and objects, any kind
inline constexpr std::size_t kMaxTemplateNesting = 16;               // templates loading templates

// Scene and template names become file names: letters, digits, '_' and '-' only, 1..128 chars.
bool isValidFileStem(std::string_view name);
// `text` made safe to quote in an error line: control bytes escaped, long text cut.
std::string printable(std::string_view text);
// Reads assets/<relative> through Assets::resolve; refuses missing, non-regular and oversized
// files. `error` carries no subsystem prefix (the caller adds its own).
bool readAssetText(const Assets& assets, const std::string& relative, std::string& text, std::string& error);

enum class SourceKind { Scene, Template };

struct TreeResult {
  std::unique_ptr<Scene> scene;  // null on error
  GameObject* root = nullptr;    // templates: the single root
  std::string error;
};

// Parses, validates and builds one scene or template file into a new, unawakened scene.
// `label` starts every error ("scene: Gameplay.json", "template: bullet.json").
TreeResult buildFromText(Assets& assets, SourceKind kind, const std::string& label, std::string_view text,
                         std::string sceneName, int buildIndex, bool inert);

}  // namespace tri::loader
