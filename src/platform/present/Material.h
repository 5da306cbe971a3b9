#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/present/Texture.h"

namespace tri {

// Surface description shared by every renderer that refers to it: assets/materials/NAME.json
// {"mainTexture": "textures/robot1.png", "color": [r, g, b, a], "roughness": 0.6, "emissive": [r, g, b]}
// (all optional; colours as seen on screen, emissive may exceed 1 for a glow). The assets cache holds
// one instance per asset name for the engine's life, so changing mainTexture changes every user, in
// this scene and the next.
class Material {
 public:
  Material(std::string name, std::string assetName) : name_(std::move(name)), assetName_(std::move(assetName)) {}

  std::shared_ptr<const Texture> mainTexture;  // may be null (untextured)
  Color color;                                 // multiplies the texture
  std::optional<float> roughness;              // 0 glossy .. 1 matte; unset: the model's, else 0.7
  std::optional<glm::vec3> emissive;           // light the surface gives off itself; unset: the model's, else none

  const std::string& name() const { return name_; }            // the file's stem
  const std::string& assetName() const { return assetName_; }  // "materials/robot.json"

 private:
  std::string name_;
  std::string assetName_;
};

// Asset loader for materials. Its texture is taken from the running engine's assets (so it is the same
// instance that scene fields get) when the material belongs to them, else loaded beside it under the
// same assets folder. Null with `error` set (naming the file and the field) when malformed.
std::shared_ptr<Material> loadMaterialFile(const std::filesystem::path& file, const std::string& assetName,
                                           std::string& error);

}  // namespace tri
