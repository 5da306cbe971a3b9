#pragma once
// A model asset: a glTF 2.0 binary file (assets/models/NAME.glb) turned into plain triangle lists, its
// node tree and its materials, with no GPU object in it (a window uploads what it draws; a headless run
// only pays for reading and checking the file).
//
// Frames: glTF is right-handed with +Y up and an asset's front facing +Z (its right is -X); the engine is
// left-handed with +X right. The loader mirrors x (positions, normals, node transforms) and reverses each
// triangle's winding, so a model made in any tool facing +Z faces its object's forward with its right
// side on the object's right, and cross(b - a, c - a) of every triangle points out of the surface as the
// engine's primitives do. Texture coordinates keep glTF's convention (0, 0 is the image's top-left pixel).
// A primitive without normals is shaded flat, as glTF asks: each face its own normal, its corners split
// from the neighbouring faces' (so a flat-shaded file need store each corner only once and no normals).
//
// Checked at load, so a bad file is refused with the glTF field that is wrong: every accessor, buffer
// view, index, node, material, texture and image reference is in range; triangles only; no external
// files (buffers and images must be inside the .glb or data: URIs); no node cycles. Embedded images are
// kept encoded (PNG or JPEG bytes) and decoded by the window that draws them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace tri {

struct ModelVertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0, 1, 0};
  glm::vec2 uv{0.0f};
};

// glTF's metallic-roughness material, the parts this renderer uses. Colours are as authored (sRGB
// display values, like every colour in scene files); the renderer converts to linear light.
struct ModelMaterial {
  std::string name;
  Color baseColor;                // pbrMetallicRoughness.baseColorFactor
  glm::vec3 emissive{0.0f};       // emissiveFactor times KHR_materials_emissive_strength
  float roughness = 1;            // 0 mirror-like .. 1 matte
  float metallic = 0;             // 0 .. 1
  int image = -1;                 // index into Model::images() of baseColorTexture; -1 none
  bool blend = false;             // alphaMode "BLEND"
  bool doubleSided = false;
};

// An embedded image, still encoded.
struct ModelImage {
  std::string mimeType;  // "image/png" or "image/jpeg"
  std::vector<unsigned char> encoded;
};

// One glTF primitive: an indexed triangle list with one material.
struct ModelPrimitive {
  std::vector<ModelVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  int material = -1;                   // index into Model::materials(); -1 draws in plain white
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

struct ModelNode {
  std::string name;
  glm::mat4 local{1.0f};  // relative to the parent node (engine frame)
  int mesh = -1;          // index into meshes(); -1 for a node without geometry
  int parent = -1;
  std::vector<int> children;
};

// A mesh to draw and where, relative to the frame a renderer draws its model (or node) in.
struct ModelPart {
  int mesh = 0;
  glm::mat4 transform{1.0f};
};

// Everything one MeshRenderer draws of a model: the parts and their joint bounds in the same frame.
struct ModelPartList {
  std::vector<ModelPart> parts;
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};  // empty list: both zero
};

class Model {
 public:
  Model(std::string name, std::string assetName) : name_(std::move(name)), assetName_(std::move(assetName)) {}

  const std::string& name() const { return name_; }            // the file's stem ("robot1")
  const std::string& assetName() const { return assetName_; }  // "models/robot1.glb"

  const std::vector<ModelNode>& nodes() const { return nodes_; }
  const std::vector<ModelMesh>& meshes() const { return meshes_; }
  const std::vector<ModelMaterial>& materials() const { return materials_; }
  const std::vector<ModelImage>& images() const { return images_; }

  // Index of the first node called `name` (in file order); -1 when there is none.
  int findNode(std::string_view name) const;
  // The whole model: every node of its default scene, with the root nodes' own transforms.
  const ModelPartList& whole() const { return whole_; }
  // One node's subtree drawn at the renderer's object: the node's own transform is left out (the object's
  // transform takes its place), its descendants keep theirs relative to it. `node` from findNode().
  const ModelPartList& subtree(int node) const { return subtrees_.at(static_cast<std::size_t>(node)); }

 private:
  friend std::shared_ptr<Model> loadModelFile(const std::filesystem::path&, const std::string&, std::string&);
  std::string name_;
  std::string assetName_;
  std::vector<ModelNode> nodes_;
  std::vector<ModelMesh> meshes_;
  std::vector<ModelMaterial> materials_;
  std::vector<ModelImage> images_;
  ModelPartList whole_;
  std::vector<ModelPartList> subtrees_;  // one per node
};

// Asset loader for models (.glb only). Null with `error` set, naming the glTF field, when the file is
// not a valid self-contained glTF 2.0 binary this renderer can draw.
std::shared_ptr<Model> loadModelFile(const std::filesystem::path& file, const std::string& assetName,
                                     std::string& error);

}  // namespace tri
