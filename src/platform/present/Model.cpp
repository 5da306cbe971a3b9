/*
 * Turns a self-contained .glb into a Model: encoded images, materials, triangle meshes, a node
 * tree, and flat draw lists for the default scene and for the subtree of each node. tinygltf
 * parses the container, then the helpers here check every index and byte range before using it and
 * convert geometry and transforms to the engine's mirrored frame. A helper reports a problem by
 * throwing Failure, which loadModelFile turns into an error text and a null result. Images and
 * materials come first, then meshes, then nodes, and the draw lists last, because they need a node
 * tree already proven free of cycles.
 */
#include "platform/present/Model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

namespace tri {

namespace {

// 64 MiB, also small enough for the unsigned int length that tinygltf takes.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kMaxElements = 1u << 24;  // per accessor
// 16384. The parent walks and the subtree lists in loadModelFile grow with the node count.
constexpr std::size_t kMaxNodes = 1u << 14;

// glTF's frame to the engine's: x mirrored (see Model.h).
const glm::mat4 kMirror = glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                                    glm::vec4(0, 0, 0, 1));

// Carries a message from any depth of the helpers to the one catch in loadModelFile. Other
// exceptions are not caught there.
struct Failure {
  std::string why;
};

// Being noreturn, it lets the code after a failed check rely on the checked value.
[[noreturn]] void fail(const std::string& field, const std::string& why) { throw Failure{field + ": " + why}; }

// Builds the path used in messages: at("meshes", 0) + "." + at("primitives", 2) gives
// "meshes[0].primitives[2]".
std::string at(const char* array, std::size_t i) { return std::string(array) + "[" + std::to_string(i) + "]"; }

// Embedded images stay encoded; the window decodes the ones it draws.
bool keepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                 int size, void*) {
  if (size <= 0) return false;
  image->image.assign(bytes, bytes + size);
  // Tells tinygltf that the bytes are the original file data and not decoded pixels.
  image->as_is = true;
  return true;
}

// Models are single files: nothing outside the .glb is ever read. "Exists" for every name lets the read
// refuse it with a message that says why.
bool noFileExists(const std::string&, void*) { return true; }
// Leaves the name unexpanded, so the refusal quotes it without any environment or home folder
// filled in.
std::string keepPath(const std::string& path, void*) { return path; }
bool noFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err += "refers to the external file '" + printable(path, kMaxQuotedText) + "'; models must be self-contained\n";
  return false;
}
// Fills the remaining slot of the callback set; loading a model has nothing to write.
bool noFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Bytes of element `i` of an accessor after its range has been checked.
struct AccessorView {
  // Points into a buffer of the tinygltf::Model and owns nothing, so a view must not outlive that
  // model.
  const unsigned char* data = nullptr;
  // Bytes from the start of one element to the start of the next; larger than an element when
  // attributes are interleaved.
  std::size_t stride = 0;
  std::size_t count = 0;
  int componentType = 0;
  int components = 0;
  bool normalized = false;
  const unsigned char* element(std::size_t i) const { return data + i * stride; }
};

// The one gate between accessor indices in the file and raw memory. It follows accessor,
// bufferView and buffer in turn, checking each link before using it, so callers may read any
// element below `count` without further range checks. The component type and count are passed on
// for the caller to judge.
AccessorView view(const tinygltf::Model& g, int index, const std::string& field) {
  if (index < 0 || static_cast<std::size_t>(index) >= g.accessors.size())
    fail(field, "accessor " + std::to_string(index) + " does not exist");
  const tinygltf::Accessor& a = g.accessors[static_cast<std::size_t>(index)];
  std::string where = field + " (accessors[" + std::to_string(index) + "])";
  if (a.sparse.isSparse) fail(where, "sparse accessors are not supported");
  if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= g.bufferViews.size())
    fail(where, "has no valid bufferView");
  // Refusing 0 keeps `count - 1` below from wrapping round, and guarantees readPrimitive at least
  // one position.
  if (a.count == 0 || a.count > kMaxElements) fail(where, "count must be 1 to " + std::to_string(kMaxElements));
  const tinygltf::BufferView& bv = g.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= g.buffers.size())
    fail(where, "its bufferView refers to a buffer that does not exist");
  const tinygltf::Buffer& buf = g.buffers[static_cast<std::size_t>(bv.buffer)];
  int compSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
  int comps = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  if (compSize <= 0 || comps <= 0) fail(where, "unknown componentType or type");
  std::size_t elem = static_cast<std::size_t>(compSize) * static_cast<std::size_t>(comps);
  // A byteStride of 0 means the elements are tightly packed, so the step is the element size.
  std::size_t stride = bv.byteStride ? bv.byteStride : elem;
  if (stride < elem) fail(where, "byteStride is smaller than one element");
  // Every size below is bounded (file <= 64 MiB, count <= 2^24, stride <= 255 by glTF, but checked
  // as read), so the sums cannot overflow 64 bits.
  if (stride > 4096) fail(where, "byteStride is too large");
  // The offset is tested first so that the subtraction after it cannot wrap below zero.
  if (bv.byteOffset > buf.data.size() || bv.byteLength > buf.data.size() - bv.byteOffset)
    fail(where, "its bufferView reaches past the end of its buffer");
  // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at stride
  // 16 need 2 * 16 + 12 = 44 bytes, not 48.
  if (a.byteOffset > bv.byteLength || (a.count - 1) * stride + elem > bv.byteLength - a.byteOffset)
    fail(where, "reads past the end of its bufferView");
  AccessorView v;
  v.data = buf.data.data() + bv.byteOffset + a.byteOffset;
  v.stride = stride;
  v.count = a.count;
  v.componentType = a.componentType;
  v.components = comps;
  v.normalized = a.normalized;
  return v;
}

// Normalized integers map their full range to 0..1, so a byte of 255 gives 1.0 and 51 gives 0.2.
// readFloats lets only floats and normalized unsigned bytes and shorts through, so the default
// case is not reached from there.
float readComponent(const unsigned char* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      // memcpy because `p` can have any alignment; reading through a cast pointer would be
      // undefined.
      std::memcpy(&f, p, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return normalized ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t s;
      std::memcpy(&s, p, 2);
      return normalized ? static_cast<float>(s) / 65535.0f : static_cast<float>(s);
    }
    default:
      return 0;
  }
}

// Returns one vec4 per element whatever the component count, with the unused components 0, so
// positions, normals and texture coordinates share one reader. Any value that is not finite fails
// the load, which keeps NaN out of the bounds and normals worked out later.
std::vector<glm::vec4> readFloats(const tinygltf::Model& g, int index, const std::string& field, int components,
                                  bool allowNormalizedInts) {
  AccessorView v = view(g, index, field);
  bool okType = v.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
                (allowNormalizedInts && v.normalized &&
                 (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                  v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT));
  if (!okType || v.components != components)
    fail(field, "must be " + std::string(components == 2 ? "VEC2" : "VEC3") + " of FLOAT" +
                    (allowNormalizedInts ? " (or normalized unsigned byte or short)" : ""));
  int compSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(v.componentType));
  std::vector<glm::vec4> out(v.count, glm::vec4(0.0f));
  for (std::size_t i = 0; i < v.count; ++i) {
    const unsigned char* e = v.element(i);
    for (int c = 0; c < components; ++c) {
      // Components lie side by side within an element even when the elements are strided: the
      // second of two shorts is at e + 2.
      float f = readComponent(e + c * compSize, v.componentType, v.normalized);
      if (!std::isfinite(f)) fail(field, "holds a value that is not a finite number");
      out[i][c] = f;
    }
  }
  return out;
}

// Widens every index type to 32 bits. The values are not compared with the vertex count here;
// readPrimitive does that.
std::vector<std::uint32_t> readIndices(const tinygltf::Model& g, int index, const std::string& field) {
  AccessorView v = view(g, index, field);
  if (v.components != 1 || (v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                            v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                            v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
    fail(field, "must be SCALAR of unsigned byte, short or int");
  std::vector<std::uint32_t> out(v.count);
  for (std::size_t i = 0; i < v.count; ++i) {
    const unsigned char* e = v.element(i);
    if (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
      out[i] = *e;
    } else if (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      std::uint16_t s;
      std::memcpy(&s, e, 2);
      out[i] = s;
    } else {
      std::memcpy(&out[i], e, 4);
    }
  }
  return out;
}

// Builds one drawable triangle list. Attributes are read and matched in count first, then the
// indices are checked, and only then are vertices built and mirrored. Missing normals are made
// from the faces before the corner swap, since that step depends on the original winding.
ModelPrimitive readPrimitive(const tinygltf::Model& g, const tinygltf::Primitive& p, const std::string& field) {
  // -1 is tinygltf's value for a mode that is not set, which glTF takes as triangles.
  if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) fail(field + ".mode", "only triangles (4) are drawn");
  auto pos = p.attributes.find("POSITION");
  if (pos == p.attributes.end()) fail(field + ".attributes", "has no POSITION");
  std::vector<glm::vec4> positions = readFloats(g, pos->second, field + ".attributes.POSITION", 3, false);
  std::vector<glm::vec4> normals, uvs;
  if (auto n = p.attributes.find("NORMAL"); n != p.attributes.end()) {
    normals = readFloats(g, n->second, field + ".attributes.NORMAL", 3, false);
    // The vertex loop below uses one index for all three arrays, so their lengths must agree.
    if (normals.size() != positions.size()) fail(field + ".attributes.NORMAL", "count differs from POSITION's");
  }
  if (auto t = p.attributes.find("TEXCOORD_0"); t != p.attributes.end()) {
    uvs = readFloats(g, t->second, field + ".attributes.TEXCOORD_0", 2, true);
    if (uvs.size() != positions.size()) fail(field + ".attributes.TEXCOORD_0", "count differs from POSITION's");
  }
  ModelPrimitive out;
  // -1 means no material and leaves `out.material` at its default; anything lower is an error.
  if (p.material >= 0) {
    if (static_cast<std::size_t>(p.material) >= g.materials.size())
      fail(field + ".material", "material " + std::to_string(p.material) + " does not exist");
    out.material = p.material;
  } else if (p.material < -1) {
    fail(field + ".material", "is negative");
  }
  if (p.indices >= 0) {
    out.indices = readIndices(g, p.indices, field + ".indices");
  } else {
    // Without indices the vertices are used in order, three per triangle: 0, 1, 2, then 3, 4, 5.
    out.indices.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) out.indices[i] = static_cast<std::uint32_t>(i);
  }
  if (out.indices.size() % 3 != 0) fail(field + ".indices", "the count is not a multiple of 3 (triangles)");
  // From here on the indices are used as array positions without further checks.
  for (std::uint32_t i : out.indices)
    if (i >= positions.size())
      fail(field + ".indices", "index " + std::to_string(i) + " is past the " + std::to_string(positions.size()) +
                                   " vertices");
  out.vertices.resize(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    ModelVertex& v = out.vertices[i];
    // The same mirroring as kMirror, which nodeMatrix applies to the transforms; changing one
    // without the other would pull the parts of a model apart.
    v.position = glm::vec3(-positions[i].x, positions[i].y, positions[i].z);
    if (!normals.empty()) {
      glm::vec3 n(-normals[i].x, normals[i].y, normals[i].z);
      float len = glm::length(n);
      // A normal too short to give a direction becomes straight up, which avoids a division by
      // zero.
      v.normal = len > 1e-6f ? n / len : glm::vec3(0, 1, 0);
    }
    if (!uvs.empty()) v.uv = glm::vec2(uvs[i]);
  }
  if (normals.empty()) {
    // glTF asks for flat normals when a primitive has none: each triangle takes its face's normal, and a
    // vertex shared by faces that look different ways is split, one copy per way. Coplanar faces (the two
    // halves of a quad) keep sharing theirs. The corners are still in glTF's winding here (turned below).
    std::vector<ModelVertex> flat;
    flat.reserve(out.vertices.size());
    // A cube with 8 shared corners ends with 24 vertices: three faces meet at each corner, so each
    // gets three copies, while the two triangles of a face reuse the same ones.
    std::vector<std::vector<std::uint32_t>> copies(out.vertices.size());  // source vertex -> its copies in flat
    for (std::size_t t = 0; t + 2 < out.indices.size(); t += 3) {
      glm::vec3 a = out.vertices[out.indices[t]].position, b = out.vertices[out.indices[t + 1]].position,
                c = out.vertices[out.indices[t + 2]].position;
      // The order of the factors allows for the mirroring. A glTF triangle (0,0,0), (1,0,0),
      // (0,1,0) faces +z; mirrored, b is (-1,0,0), and cross(c - a, b - a) is still (0,0,1).
      glm::vec3 n = glm::cross(c - a, b - a);
      float len = glm::length(n);
      // A triangle with no area has no direction of its own and takes straight up.
      n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
      for (std::size_t k = 0; k < 3; ++k) {
        std::uint32_t src = out.indices[t + k];
        // The largest value stands for "no copy found yet".
        std::uint32_t use = std::numeric_limits<std::uint32_t>::max();
        // A dot product above 0.9999 means the two directions are less than about 0.8 degrees
        // apart.
        for (std::uint32_t copy : copies[src])
          if (glm::dot(flat[copy].normal, n) > 0.9999f) {
            use = copy;
            break;
          }
        if (use == std::numeric_limits<std::uint32_t>::max()) {
          use = static_cast<std::uint32_t>(flat.size());
          // The copy keeps the position and texture coordinates of its source; only the normal is
          // its own.
          flat.push_back(out.vertices[src]);
          flat.back().normal = n;
          copies[src].push_back(use);
        }
        out.indices[t + k] = use;
      }
    }
    // Vertices that no triangle uses have no copy and are gone from here on, so they do not widen
    // the bounds.
    out.vertices = std::move(flat);
  }
  // Mirroring turned every triangle inside out; swapping two corners turns it back.
  for (std::size_t t = 0; t + 2 < out.indices.size(); t += 3) std::swap(out.indices[t + 1], out.indices[t + 2]);
  // There is at least one vertex: the index count is neither 0 nor, after the check above,
  // anything but a multiple of 3, and each index has a vertex behind it.
  out.boundsMin = out.boundsMax = out.vertices.front().position;
  for (const ModelVertex& v : out.vertices) {
    out.boundsMin = glm::min(out.boundsMin, v.position);
    out.boundsMax = glm::max(out.boundsMax, v.position);
  }
  return out;
}

// Gives the node's transform relative to its parent, in the engine's frame. A matrix in the file
// takes precedence over translation, rotation and scale, each of which defaults to no change.
glm::mat4 nodeMatrix(const tinygltf::Node& n, const std::string& field) {
  glm::mat4 m(1.0f);
  if (!n.matrix.empty()) {
    if (n.matrix.size() != 16) fail(field + ".matrix", "must hold 16 numbers");
    // glTF and glm both store matrices column by column, so the numbers copy across in order.
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
  } else {
    glm::vec3 t(0.0f), s(1.0f);
    glm::quat r(1, 0, 0, 0);
    if (!n.translation.empty()) {
      if (n.translation.size() != 3) fail(field + ".translation", "must hold 3 numbers");
      t = glm::vec3(n.translation[0], n.translation[1], n.translation[2]);
    }
    if (!n.rotation.empty()) {
      if (n.rotation.size() != 4) fail(field + ".rotation", "must hold 4 numbers (x, y, z, w)");
      // glTF stores x, y, z, w, while this glm constructor takes w first.
      r = glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                    static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
      float len = glm::length(r);
      // Refuses a zero quaternion, and NaN through the negated test. Dividing by the length
      // matters because mat4_cast expects a unit quaternion.
      if (!(len > 1e-6f)) fail(field + ".rotation", "is not a rotation");
      r /= len;
    }
    if (!n.scale.empty()) {
      if (n.scale.size() != 3) fail(field + ".scale", "must hold 3 numbers");
      s = glm::vec3(n.scale[0], n.scale[1], n.scale[2]);
    }
    // Applied right to left: scale, then rotation, then translation, the order glTF prescribes.
    m = glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
  }
  // Tested after the conversion to float, so a double too large for a float is caught here too.
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(glm::value_ptr(m)[i])) fail(field, "its transform holds a value that is not a finite number");
  // kMirror is its own inverse, so this is the same transform expressed in the mirrored frame: a
  // translation of (1, 2, 3) becomes (-1, 2, 3), and a turn about y changes direction. Products of
  // parent and child stay correct, as the two mirrors between them cancel.
  return kMirror * m * kMirror;
}

// Copies the parts of a glTF material that the engine keeps. Texture coordinates other than
// TEXCOORD_0 are refused because readPrimitive reads no other set.
ModelMaterial readMaterial(const tinygltf::Model& g, const tinygltf::Material& m, const std::string& field) {
  ModelMaterial out;
  out.name = m.name;
  const auto& pbr = m.pbrMetallicRoughness;
  if (pbr.baseColorFactor.size() == 4)
    out.baseColor = {static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                     static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
  out.roughness = std::clamp(static_cast<float>(pbr.roughnessFactor), 0.0f, 1.0f);
  out.metallic = std::clamp(static_cast<float>(pbr.metallicFactor), 0.0f, 1.0f);
  if (m.emissiveFactor.size() == 3)
    out.emissive = glm::vec3(m.emissiveFactor[0], m.emissiveFactor[1], m.emissiveFactor[2]);
  // The extension lets the glow exceed 1: a factor of (1, 0.5, 0) with strength 4 gives (4, 2, 0).
  // The finite check below comes after this product, so it covers an overflow as well.
  if (auto e = m.extensions.find("KHR_materials_emissive_strength"); e != m.extensions.end()) {
    const tinygltf::Value& s = e->second.Get("emissiveStrength");
    if (s.IsNumber()) out.emissive *= static_cast<float>(s.GetNumberAsDouble());
  }
  // Other alpha modes, such as MASK, leave `blend` false.
  out.blend = m.alphaMode == "BLEND";
  out.doubleSided = m.doubleSided;
  for (float f : {out.baseColor.r, out.baseColor.g, out.baseColor.b, out.baseColor.a, out.emissive.x, out.emissive.y,
                  out.emissive.z})
    if (!std::isfinite(f)) fail(field, "holds a colour that is not a finite number");
  int tex = pbr.baseColorTexture.index;
  if (tex >= 0) {
    std::string tf = field + ".pbrMetallicRoughness.baseColorTexture";
    if (static_cast<std::size_t>(tex) >= g.textures.size()) fail(tf, "texture " + std::to_string(tex) + " does not exist");
    if (pbr.baseColorTexture.texCoord != 0) fail(tf + ".texCoord", "only TEXCOORD_0 is supported");
    // A glTF texture only refers to an image. The material keeps the image's index directly, which
    // is valid in the model's own list because loadModelFile copies the images in file order.
    int src = g.textures[static_cast<std::size_t>(tex)].source;
    if (src < 0 || static_cast<std::size_t>(src) >= g.images.size())
      fail(at("textures", static_cast<std::size_t>(tex)) + ".source", "image " + std::to_string(src) + " does not exist");
    out.image = src;
  }
  return out;
}

// Goes by the leading bytes of the data and not by the type the file declares, so a JPEG labelled
// as PNG still gets the right mimeType. The data is copied and stays encoded.
ModelImage readImage(const tinygltf::Image& im, const std::string& field) {
  if (im.image.empty()) {
    // A data: URI with no bytes is not an external file and falls through to the general message.
    if (!im.uri.empty() && im.uri.rfind("data:", 0) != 0)
      fail(field + ".uri", "refers to the external file '" + printable(im.uri, kMaxQuotedText) +
                               "'; embed images in the .glb");
    fail(field, "has no image data");
  }
  ModelImage out;
  static const unsigned char png[4] = {0x89, 'P', 'N', 'G'};
  static const unsigned char jpg[3] = {0xFF, 0xD8, 0xFF};
  if (im.image.size() >= 4 && std::equal(png, png + 4, im.image.begin()))
    out.mimeType = "image/png";
  else if (im.image.size() >= 3 && std::equal(jpg, jpg + 3, im.image.begin()))
    out.mimeType = "image/jpeg";
  else
    fail(field, "is neither PNG nor JPEG");
  out.encoded = im.image;
  return out;
}

// Grows the list's box by the eight corners of each primitive's box after transforming them. The
// result encloses the mesh but can be larger than a tight fit when `m` rotates. `first` makes the
// first corner start the box, so the box's initial value never counts; it must be shared by all
// calls for one list.
void addBounds(ModelPartList& list, const ModelMesh& mesh, const glm::mat4& m, bool& first) {
  for (const ModelPrimitive& p : mesh.primitives)
    for (int c = 0; c < 8; ++c) {
      // The bits of `c` choose the side on each axis: c = 5 (binary 101) takes max x, min y and
      // max z.
      glm::vec3 corner((c & 1) ? p.boundsMax.x : p.boundsMin.x, (c & 2) ? p.boundsMax.y : p.boundsMin.y,
                       (c & 4) ? p.boundsMax.z : p.boundsMin.z);
      glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
      list.boundsMin = first ? w : glm::min(list.boundsMin, w);
      list.boundsMax = first ? w : glm::max(list.boundsMax, w);
      first = false;
    }
}

}  // namespace

// Compares names exactly, in file order. When several nodes share a name the first one wins; -1
// means there is none.
int Model::findNode(std::string_view name) const {
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Runs the whole load and returns either a complete model or null with `error` set. Every
// cross-reference is checked on the way, so lists of the finished model can be indexed with its
// stored numbers.
std::shared_ptr<Model> loadModelFile(const std::filesystem::path& file, const std::string& assetName,
                                     std::string& error) {
  std::string ext = file.extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext != ".glb") {
    error = "unknown model format '" + printable(ext, kMaxQuotedText) + "'; use glTF 2.0 binary (.glb)";
    return nullptr;
  }
  std::string bytes;
  if (!Assets::readFile(file, kMaxFileBytes, bytes, error)) return nullptr;

  tinygltf::TinyGLTF loader;
  // Both sets of callbacks must be in place before loading, or tinygltf would use its own image
  // and file handling.
  loader.SetImageLoader(keepEncoded, nullptr);
  loader.SetFsCallbacks({noFileExists, keepPath, noFileRead, noFileWrite, nullptr});
  tinygltf::Model g;
  std::string err, warn;
  if (!loader.LoadBinaryFromMemory(&g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<unsigned int>(bytes.size()), "")) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    error = "not a valid glTF 2.0 binary: " + printable(err.empty() ? "unreadable" : err, 400);
    return nullptr;
  }

  auto model = std::make_shared<Model>(std::filesystem::path(assetName).stem().string(), assetName);
  try {
    // A buffer may be the .glb's binary chunk, which has no URI, or an embedded data: URI.
    for (std::size_t i = 0; i < g.buffers.size(); ++i)
      if (!g.buffers[i].uri.empty() && g.buffers[i].uri.rfind("data:", 0) != 0)
        fail(at("buffers", i) + ".uri", "refers to an external file; keep buffers inside the .glb");
    for (std::size_t i = 0; i < g.images.size(); ++i) model->images_.push_back(readImage(g.images[i], at("images", i)));
    for (std::size_t i = 0; i < g.materials.size(); ++i)
      model->materials_.push_back(readMaterial(g, g.materials[i], at("materials", i)));
    for (std::size_t i = 0; i < g.meshes.size(); ++i) {
      ModelMesh mesh;
      mesh.name = g.meshes[i].name;
      for (std::size_t k = 0; k < g.meshes[i].primitives.size(); ++k)
        mesh.primitives.push_back(
            readPrimitive(g, g.meshes[i].primitives[k], at("meshes", i) + "." + at("primitives", k)));
      model->meshes_.push_back(std::move(mesh));
    }
    if (g.nodes.size() > kMaxNodes) fail("nodes", "more than " + std::to_string(kMaxNodes) + " nodes");
    std::vector<ModelNode>& nodes = model->nodes_;
    // Sized up front because a node may list a child that comes later in the file, and the loop
    // writes that child's parent at once.
    nodes.resize(g.nodes.size());
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
      const tinygltf::Node& n = g.nodes[i];
      std::string field = at("nodes", i);
      nodes[i].name = n.name;
      nodes[i].local = nodeMatrix(n, field);
      if (n.mesh >= 0 && static_cast<std::size_t>(n.mesh) >= g.meshes.size())
        fail(field + ".mesh", "mesh " + std::to_string(n.mesh) + " does not exist");
      nodes[i].mesh = n.mesh < 0 ? -1 : n.mesh;
      for (int c : n.children) {
        if (c < 0 || static_cast<std::size_t>(c) >= g.nodes.size())
          fail(field + ".children", "node " + std::to_string(c) + " does not exist");
        // Also catches a child listed twice by the same node, since the first mention has already
        // set its parent.
        if (nodes[static_cast<std::size_t>(c)].parent != -1 || static_cast<std::size_t>(c) == i)
          fail(field + ".children", "node " + std::to_string(c) + " has more than one parent");
        nodes[static_cast<std::size_t>(c)].parent = static_cast<int>(i);
        nodes[i].children.push_back(c);
      }
    }
    // With one parent each, a cycle is a chain of parents that never ends.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      // Among n nodes a chain without a cycle has at most n - 1 parents, so going past n steps
      // proves a loop. This has to run before `collect`, which would otherwise recurse without
      // end.
      std::size_t steps = 0;
      for (int p = nodes[i].parent; p != -1; p = nodes[static_cast<std::size_t>(p)].parent)
        if (++steps > nodes.size()) fail(at("nodes", i), "is its own ancestor");
    }

    // Walks a node and its descendants depth first, adding a part for each node with a mesh. `m`
    // places node k in the frame of the list, and each child's own transform is multiplied on as
    // the walk goes down. It is a std::function so that the lambda can call itself.
    std::function<void(ModelPartList&, int, const glm::mat4&, bool&)> collect =
        [&](ModelPartList& list, int k, const glm::mat4& m, bool& first) {
          const ModelNode& n = nodes[static_cast<std::size_t>(k)];
          if (n.mesh >= 0) {
            list.parts.push_back({n.mesh, m});
            addBounds(list, model->meshes_[static_cast<std::size_t>(n.mesh)], m, first);
          }
          for (int c : n.children) collect(list, c, m * nodes[static_cast<std::size_t>(c)].local, first);
        };
    std::vector<int> roots;
    // Takes the scene the file marks as default, else the first one. A file without scenes draws
    // every node that has no parent.
    int sceneIndex = g.defaultScene >= 0 ? g.defaultScene : (g.scenes.empty() ? -1 : 0);
    if (sceneIndex >= 0) {
      if (static_cast<std::size_t>(sceneIndex) >= g.scenes.size()) fail("scene", "scene does not exist");
      for (int r : g.scenes[static_cast<std::size_t>(sceneIndex)].nodes) {
        std::string field = at("scenes", static_cast<std::size_t>(sceneIndex)) + ".nodes";
        if (r < 0 || static_cast<std::size_t>(r) >= nodes.size())
          fail(field, "node " + std::to_string(r) + " does not exist");
        // A node with a parent would be placed without its parent's transform here, and drawn
        // twice if that parent were also in the scene.
        if (nodes[static_cast<std::size_t>(r)].parent != -1)
          fail(field, "node " + std::to_string(r) + " is not a root node");
        roots.push_back(r);
      }
    } else {
      for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].parent == -1) roots.push_back(static_cast<int>(i));
    }
    // One flag for all roots, so that their parts end up in one common box.
    bool first = true;
    for (int r : roots) collect(model->whole_, r, nodes[static_cast<std::size_t>(r)].local, first);
    model->subtrees_.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      bool f = true;
      // Starts from the identity instead of the node's own transform. With a node at y = 5 and its
      // child at y = 1, the child is at 6 in the whole model but at 1 in this subtree.
      collect(model->subtrees_[i], static_cast<int>(i), glm::mat4(1.0f), f);
    }
  } catch (const Failure& f) {
    // The partly filled model is released on return, so a caller never sees it.
    error = f.why;
    return nullptr;
  }
  return model;
}

}  // namespace tri
