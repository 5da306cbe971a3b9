/*
 * Reads a material from a JSON object one key at a time, and stops at the first bad field with a
 * message that names it. Fields left out keep the defaults of Material. A texture name is resolved
 * against the assets folder worked out from the material's own path, through the engine's cache
 * when that is the folder it serves, else straight from disk.
 */
#include "platform/present/Material.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/EngineCore.h"
#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

namespace tri {

namespace {

// The assets folder that holds `file` under the relative name `assetName`.
std::filesystem::path rootOf(const std::filesystem::path& file, const std::string& assetName) {
  // Drops the file name, then one folder for each slash in the asset name:
  // "/game/assets/materials/robot.json" with "materials/robot.json" has one slash and gives
  // "/game/assets".
  std::filesystem::path root = file.parent_path();
  auto segments = std::count(assetName.begin(), assetName.end(), '/');
  for (long i = 0; i < segments; ++i) root = root.parent_path();
  return root;
}

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // Compares the folders on disk, so two spellings of one path match. A folder that does not exist
  // sets `ec` and counts as different.
  bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

std::shared_ptr<const Texture> loadTexture(const std::filesystem::path& root, const std::string& name,
                                           std::string& error) {
  // The engine's cache may only answer for its own folder; under another root the same name could
  // mean a different file.
  if (Assets* assets = EngineCore::tryCurrent() ? EngineCore::tryCurrent()->service<Assets>() : nullptr;
      assets && sameFolder(assets->root(), root)) {
    std::string e;
    auto t = assets->load<Texture>(name, &e);
    if (!t) error = e;
    return t;
  }
  // This Assets object lives for the call only and serves to turn the name into a path.
  Assets local(root);
  auto path = local.resolve(name, &error);
  if (!path) return nullptr;
  return loadTextureFile(*path, name, error);
}

}  // namespace

std::shared_ptr<Material> loadMaterialFile(const std::filesystem::path& file, const std::string& assetName,
                                           std::string& error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
    error = why;  // the assets cache names the file around it
    return nullptr;
  };
  std::string text;
  if (!Assets::readFile(file, 1u << 20, text, error)) return nullptr;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");

  auto m = std::make_shared<Material>(std::filesystem::path(assetName).stem().string(), assetName);
  for (const auto& [key, v] : j.items()) {
    if (key == "mainTexture") {
      // An explicit null means the same as leaving the field out: no texture.
      if (v.is_null()) continue;
      if (!v.is_string()) return fail("field 'mainTexture' must be a texture name such as \"textures/robot1.png\"");
      std::string name = v.get<std::string>();
      if (name.rfind("asset:", 0) == 0) name.erase(0, 6);
      std::string why;
      m->mainTexture = loadTexture(rootOf(file, assetName), name, why);
      if (!m->mainTexture) return fail("field 'mainTexture': " + why);
    } else if (key == "color") {
      if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        return fail("field 'color' must be [r, g, b] or [r, g, b, a]");
      // Alpha starts at 1, so a colour of three numbers is opaque.
      float rgba[4] = {1, 1, 1, 1};
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number() || !(std::fabs(v[i].get<double>()) <= 1e6))
          return fail("field 'color' holds a value that is not a number of at most a million");
        rgba[i] = v[i].get<float>();
      }
      m->color = {rgba[0], rgba[1], rgba[2], rgba[3]};
    } else if (key == "roughness") {
      if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 1))
        return fail("field 'roughness' must be a number from 0 to 1");
      m->roughness = v.get<float>();
    } else if (key == "emissive") {
      if (!v.is_array() || v.size() != 3) return fail("field 'emissive' must be [r, g, b]");
      glm::vec3 e;
      for (int i = 0; i < 3; ++i) {
        if (!v[i].is_number() || !std::isfinite(v[i].get<double>()) || v[i].get<double>() < 0)
          return fail("field 'emissive' must hold three numbers >= 0");
        e[i] = v[i].get<float>();
      }
      m->emissive = e;
    } else {
      // Refusing unknown keys turns a misspelt field into an error instead of a silently ignored
      // setting.
      return fail("unknown field '" + printable(key, kMaxQuotedText) + "'");
    }
  }
  return m;
}

}  // namespace tri
