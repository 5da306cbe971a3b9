#pragma once
// Writes small glTF 2.0 binaries for tests: boxes and triangles under named nodes, in glTF's own frame
// (right-handed, front +Z), with the JSON open to patching so a test can break one field at a time.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tri::test {

class GlbBuilder {
 public:
  // A mesh of one primitive; returns its index. `positions` x, y, z each; `indices` three per triangle.
  int mesh(const std::string& name, const std::vector<float>& positions, const std::vector<std::uint32_t>& indices,
           int material = -1) {
    int pos = accessor(positions.data(), positions.size() * 4, "VEC3", 5126, positions.size() / 3, true, positions);
    int idx = accessor(indices.data(), indices.size() * 4, "SCALAR", 5125, indices.size(), false, {});
    nlohmann::json prim = {{"attributes", {{"POSITION", pos}}}, {"indices", idx}};
    if (material >= 0) prim["material"] = material;
    json_["meshes"].push_back({{"name", name}, {"primitives", {prim}}});
    return static_cast<int>(json_["meshes"].size()) - 1;
  }
  // One triangle with corners (0,0,0), (1,0,0), (0,1,0), wound counter-clockwise seen from +Z.
  int triangle(const std::string& name, int material = -1) {
    return mesh(name, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, material);
  }
  int material(const std::string& name, std::vector<double> baseColor, std::vector<double> emissive, double roughness) {
    json_["materials"].push_back({{"name", name},
                                  {"pbrMetallicRoughness", {{"baseColorFactor", baseColor}, {"roughnessFactor", roughness}}},
                                  {"emissiveFactor", emissive}});
    return static_cast<int>(json_["materials"].size()) - 1;
  }
  // A node; `mesh` -1 for none. Nodes without a parent become the scene's roots.
  int node(const std::string& name, int mesh, std::vector<double> translation, int parent = -1) {
    nlohmann::json n = {{"name", name}, {"translation", translation}};
    if (mesh >= 0) n["mesh"] = mesh;
    json_["nodes"].push_back(n);
    int index = static_cast<int>(json_["nodes"].size()) - 1;
    if (parent >= 0)
      json_["nodes"][static_cast<std::size_t>(parent)]["children"].push_back(index);
    else
      roots_.push_back(index);
    return index;
  }
  nlohmann::json& json() { return json_; }

  // The .glb file's bytes.
  std::string bytes() {
    nlohmann::json j = json_;
    j["asset"] = {{"version", "2.0"}};
    j["scenes"] = {{{"nodes", roots_}}};
    j["scene"] = 0;
    if (!bin_.empty()) {
      j["buffers"] = {{{"byteLength", bin_.size()}}};
    }
    for (const char* k : {"meshes", "materials", "nodes", "accessors", "bufferViews"})
      if (j.contains(k) && j[k].is_null()) j.erase(k);
    std::string text = j.dump();
    while (text.size() % 4) text += ' ';
    std::string bin = bin_;
    while (bin.size() % 4) bin += '\0';
    std::string out;
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    std::uint32_t total = 12 + 8 + static_cast<std::uint32_t>(text.size()) +
                          (bin.empty() ? 0 : 8 + static_cast<std::uint32_t>(bin.size()));
    u32(0x46546C67);  // "glTF"
    u32(2);
    u32(total);
    u32(static_cast<std::uint32_t>(text.size()));
    u32(0x4E4F534A);  // "JSON"
    out += text;
    if (!bin.empty()) {
      u32(static_cast<std::uint32_t>(bin.size()));
      u32(0x004E4942);  // "BIN\0"
      out += bin;
    }
    return out;
  }

 private:
  int accessor(const void* data, std::size_t bytes, const char* type, int componentType, std::size_t count,
               bool bounds, const std::vector<float>& values) {
    while (bin_.size() % 4) bin_ += '\0';
    json_["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes}});
    bin_.append(static_cast<const char*>(data), bytes);
    nlohmann::json a = {{"bufferView", json_["bufferViews"].size() - 1},
                        {"componentType", componentType},
                        {"count", count},
                        {"type", type}};
    if (bounds) {
      // glTF requires POSITION bounds.
      std::vector<float> lo(3, 1e30f), hi(3, -1e30f);
      for (std::size_t i = 0; i < values.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], values[i]);
        hi[i % 3] = std::max(hi[i % 3], values[i]);
      }
      a["min"] = lo;
      a["max"] = hi;
    }
    json_["accessors"].push_back(a);
    return static_cast<int>(json_["accessors"].size()) - 1;
  }

  nlohmann::json json_ = nlohmann::json::object();
  std::vector<int> roots_;
  std::string bin_;
};

}  // namespace tri::test
