/*
 * Builds small glTF binaries in memory, writes them as assets and checks what the engine makes of
 * them: geometry, node tree, materials and load errors. Good models are reached through the
 * MeshRenderer of a loaded scene, while broken ones are judged by the error text of a scene
 * written as "Test". The last test does the same for Environment components, checking which one a
 * scene uses and which values stop it from loading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Environment.h"
#include "platform/present/MeshRenderer.h"
#include "platform/present/Model.h"
#include "platform/scene/Assets.h"
#include "support/EngineFixture.h"
#include "support/Glb.h"

using namespace tri;

namespace {

// A robot of two parts: "Body" (a triangle at the origin) with a child "Arm" 2 m to glTF's +X (the
// model's left), itself holding an empty "Hand".
test::GlbBuilder robot() {
  // The order of the calls fixes the indices the tests rely on: materials Paint 0 and Glow 1,
  // nodes Body 0, Arm 1 and Hand 2. A mesh of -1 makes a node without geometry. Adding a part in
  // the middle would shift the numbers expected below.
  test::GlbBuilder b;
  int paint = b.material("Paint", {0.8, 0.2, 0.1, 1}, {0, 0, 0}, 0.4);
  int glow = b.material("Glow", {1, 1, 1, 1}, {1, 0.9, 0.5}, 1.0);
  int body = b.node("Body", b.triangle("BodyMesh", paint), {0, 1, 0});
  int arm = b.node("Arm", b.triangle("ArmMesh", glow), {2, 0, 0}, body);
  b.node("Hand", -1, {0, 0, 1}, arm);
  return b;
}

// Gives a scene with one object, "R". An empty node name leaves the field out, which makes the
// renderer draw the whole model. The names are pasted into the JSON as they are, so they must not
// hold quotes or backslashes.
std::string rendererScene(const std::string& model, const std::string& node) {
  std::string r = R"({"type": "MeshRenderer", "model": "asset:)" + model + "\"";
  if (!node.empty()) r += R"(, "node": ")" + node + "\"";
  return R"({"objects": [ {"name": "R", "components": [ )" + r + "} ]} ]}";
}

}  // namespace

TEST(ModelTest, AGlbModelLoadsIntoTheEngineFrameWithItsNodesAndMaterials) {
  test::EngineFixture f;
  f.writeAsset("models/robot.glb", robot().bytes());
  f.loadText(rendererScene("models/robot.glb", "Arm"));
  auto& r = *f.scene().findObject("R")->getComponent<MeshRenderer>();
  ASSERT_TRUE(r.model);
  const Model& m = *r.model;
  EXPECT_EQ(m.assetName(), "models/robot.glb");
  EXPECT_EQ(m.nodes().size(), 3u);
  EXPECT_EQ(m.findNode("Hand"), 2);
  EXPECT_EQ(m.findNode("Leg"), -1);

  // glTF's +X is the model's left; the engine's +X is right: x is mirrored and the winding reversed so
  // that cross(b - a, c - a) keeps pointing out of the front (+Z in glTF, still +Z here).
  const ModelPrimitive& tri = m.meshes()[0].primitives[0];
  ASSERT_EQ(tri.vertices.size(), 3u);
  EXPECT_FLOAT_EQ(tri.vertices[1].position.x, -1.0f);
  // The corners are read through the indices because the winding lies in their order, not in the
  // order of the vertices.
  glm::vec3 a = tri.vertices[tri.indices[0]].position, b = tri.vertices[tri.indices[1]].position,
            c = tri.vertices[tri.indices[2]].position;
  EXPECT_GT(glm::cross(b - a, c - a).z, 0.0f) << "the triangle faces +z";
  EXPECT_GT(tri.vertices[0].normal.z, 0.99f) << "normals made from the faces when the file has none";

  // The whole model keeps the root's transform; a node is drawn at its object, its children relative to it.
  ASSERT_EQ(m.whole().parts.size(), 2u);
  // glm matrices are indexed by column first, so [3] is the translation and [3][1] its y. There
  // are two parts for three nodes, as Hand has no mesh.
  EXPECT_FLOAT_EQ(m.whole().parts[0].transform[3][1], 1.0f);
  EXPECT_FLOAT_EQ(m.whole().parts[1].transform[3][0], -2.0f) << "the arm is on the model's left, -x";
  // Body stands at y = 1 and Arm inherits that height from it. The triangles reach 1 above their
  // nodes, which gives 2.
  EXPECT_FLOAT_EQ(m.whole().boundsMax.y, 2.0f);
  const ModelPartList* arm = r.modelParts();
  ASSERT_NE(arm, nullptr);
  ASSERT_EQ(arm->parts.size(), 1u);
  // Mesh 1 is ArmMesh. Choosing a node leaves out its parent's mesh, and Hand below it adds none.
  EXPECT_EQ(arm->parts[0].mesh, 1);
  EXPECT_EQ(arm->parts[0].transform, glm::mat4(1.0f)) << "the node's own transform is the object's";

  ASSERT_EQ(m.materials().size(), 2u);
  EXPECT_FLOAT_EQ(m.materials()[0].baseColor.g, 0.2f);
  EXPECT_FLOAT_EQ(m.materials()[0].roughness, 0.4f);
  EXPECT_FLOAT_EQ(m.materials()[1].emissive.y, 0.9f);
  EXPECT_EQ(tri.material, 0);

  // The node name can change while the scene runs, and the next call of modelParts follows it. Two
  // results must be told apart: a node that exists without a mesh gives an empty list, an unknown
  // node gives null. Callers therefore have to check the pointer before they read the parts.
  r.node = "Hand";
  ASSERT_NE(r.modelParts(), nullptr);
  EXPECT_TRUE(r.modelParts()->parts.empty()) << "an empty node draws nothing";
  r.node = "Gone";
  EXPECT_EQ(r.modelParts(), nullptr) << "a node renamed away at run time draws nothing";
  r.node.clear();
  // Compared by address: without a node name the renderer hands out the model's own list and not a
  // copy.
  EXPECT_EQ(r.modelParts(), &m.whole());
}

TEST(ModelTest, AFileWithoutNormalsIsShadedFlatWithCornersSplitWhereFacesTurn) {
  // A box's top and front, the corners of their shared edge stored once (as the game's models store
  // them): the loader gives each face its own normal and each face its own copy of those corners.
  test::GlbBuilder b;
  // Six positions are stored. The first two triangles are the top (corners 0 to 3), the last two
  // the front (corners 2 to 5). Corners 2 and 3 lie on the shared edge and get a second copy,
  // which makes the 8 vertices expected below.
  b.node("Corner", b.mesh("M", {0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1}, {0, 3, 2, 0, 2, 1, 5, 4, 2, 5, 2, 3}),
         {0, 0, 0});
  test::EngineFixture f;
  f.writeAsset("models/corner.glb", b.bytes());
  f.loadText(rendererScene("models/corner.glb", ""));
  const ModelPrimitive& p = f.scene().findObject("R")->getComponent<MeshRenderer>()->model->meshes()[0].primitives[0];
  EXPECT_EQ(p.vertices.size(), 8u) << "two faces of four corners; a quad's halves share theirs";
  ASSERT_EQ(p.indices.size(), 12u);
  // Steps by triangle, so t below 6 means the two triangles of the top. The winding and the stored
  // normals are both tested, since either could be wrong alone. A normal smoothed over the shared
  // edge would give a dot product of about 0.71 and miss the 0.999.
  for (std::size_t t = 0; t < 12; t += 3) {
    glm::vec3 want = t < 6 ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    glm::vec3 a = p.vertices[p.indices[t]].position, c1 = p.vertices[p.indices[t + 1]].position,
              c2 = p.vertices[p.indices[t + 2]].position;
    EXPECT_GT(glm::dot(glm::normalize(glm::cross(c1 - a, c2 - a)), want), 0.999f) << "triangle " << t / 3;
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_GT(glm::dot(p.vertices[p.indices[t + k]].normal, want), 0.999f) << "triangle " << t / 3 << " corner " << k;
  }
}

TEST(ModelTest, BadModelFilesAndNodeNamesAreLoadErrorsNamingTheFileAndTheField) {
  struct Case {
    const char* label;
    std::function<std::string()> file;  // the .glb's bytes
    const char* node;
    const char* expect;
  } cases[] = {
      {"not a glb", [] { return std::string("solid cube\nendsolid\n"); }, "", "not a valid glTF 2.0 binary"},
      {"cut short", [] { return robot().bytes().substr(0, 40); }, "", "not a valid glTF 2.0 binary"},
      {"index past the vertices",
       [] {
         test::GlbBuilder b;
         // Three vertices allow the indices 0 to 2.
         b.node("N", b.mesh("M", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 7}), {0, 0, 0});
         return b.bytes();
       },
       "", "meshes[0].primitives[0].indices: index 7 is past the 3 vertices"},
      {"accessor past its view",
       [] {
         test::GlbBuilder b = robot();
         // The triangle has three vertices, so a count of 300 runs far past the bytes that its
         // view covers.
         b.json()["accessors"][0]["count"] = 300;
         return b.bytes();
       },
       "", "meshes[0].primitives[0].attributes.POSITION (accessors[0]): reads past the end of its bufferView"},
      {"external buffer",
       [] {
         test::GlbBuilder b = robot();
         std::string bytes = b.bytes();
         nlohmann::json j = b.json();
         j["asset"] = {{"version", "2.0"}};
         // A buffer with a uri keeps its data outside the .glb. The loader has to refuse it
         // instead of following the path, which here climbs out of the assets folder.
         j["buffers"] = {{{"byteLength", 64}, {"uri", "../../settings.json"}}};
         j["scenes"] = {{{"nodes", {0}}}};
         std::string text = j.dump();
         while (text.size() % 4) text += ' ';
         // The length is given because the text contains zero bytes, and a plain literal would end
         // after the \x02. These are the magic word and version 2 in little-endian order.
         std::string out("glTF\x02\0\0\0", 8);
         // The 20 bytes are the 12-byte file header and the 8-byte header of the JSON chunk. Both
         // lengths are taken after the padding loop, since the chunk length counts the padding
         // too.
         std::uint32_t total = 20 + static_cast<std::uint32_t>(text.size()), len = static_cast<std::uint32_t>(text.size());
         out.append(reinterpret_cast<const char*>(&total), 4);
         out.append(reinterpret_cast<const char*>(&len), 4);
         out += "JSON" + text;
         return out;
       },
       "", "external file"},
      {"node with two parents",
       [] {
         test::GlbBuilder b = robot();
         // Node 2 is Hand, already a child of Arm. Listing it under Body as well breaks the tree.
         b.json()["nodes"][0]["children"].push_back(2);
         return b.bytes();
       },
       "", ".children: node 2 has more than one parent"},
      {"unknown node", [] { return robot().bytes(); }, "Leg", "field 'node': model 'models/bad.glb' has no node 'Leg'"},
  };
  test::EngineFixture f;
  for (const auto& c : cases) {
    f.writeAsset("models/bad.glb", c.file());
    f.writeScene("Test", rendererScene("models/bad.glb", c.node));
    f.restartEngine();  // the assets cache keeps a model for the engine's life
    std::string e = f.loadError("Test");
    // The file must be named in each case, even when the fault lies deep inside it. The label
    // tells which case failed.
    EXPECT_NE(e.find("models/bad.glb"), std::string::npos) << c.label << ": " << e;
    EXPECT_NE(e.find(c.expect), std::string::npos) << c.label << ": " << e;
  }
  f.writeScene("Test", rendererScene("models/none.glb", ""));
  EXPECT_NE(f.loadError("Test").find("models/none.glb"), std::string::npos) << "a missing model names its file";
  // A node name means nothing without a model to look it up in, so this is refused at load.
  f.writeScene("Test", R"({"objects": [ {"name": "R", "components": [ {"type": "MeshRenderer", "node": "Arm"} ]} ]})");
  EXPECT_NE(f.loadError("Test").find("has no 'model'"), std::string::npos);
}

TEST(EnvironmentTest, TheFirstEnabledEnvironmentOfTheSceneIsTheOneInUseAndBadValuesAreRefused) {
  test::EngineFixture f;
  f.loadText(R"({"objects": [
      {"name": "Off", "active": false, "components": [ {"type": "Environment", "sunIntensity": 0.1} ]},
      {"name": "Dusk", "components": [ {"type": "Environment", "sunDirection": [1, -0.2, 0], "skyHorizon": [0.9, 0.5, 0.3],
                                        "fogStart": 20, "fogEnd": 200} ]},
      {"name": "Later", "components": [ {"type": "Environment", "sunIntensity": 3} ]} ]})");
  // "Off" comes first in the scene but its object is inactive, so the search passes over it to
  // "Dusk".
  const Environment* e = Environment::active(f.scene());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->gameObject().name(), "Dusk");
  EXPECT_FLOAT_EQ(e->effectiveFogColor().g, 0.5f) << "fog takes the horizon's colour unless given";
  EXPECT_FLOAT_EQ(e->fogEnd, 200.0f);
  // active() returns a pointer to const, so the component is fetched again through its object in
  // order to change it. With "Dusk" disabled, the next one in scene order takes over.
  e->gameObject().getComponent<Environment>()->setEnabled(false);
  EXPECT_EQ(Environment::active(f.scene())->gameObject().name(), "Later");

  // A direction without length, a fog that ends before it starts and a negative light. Each breaks
  // one rule in an otherwise valid component, so the error can only come from that value.
  for (const char* bad : {R"("sunDirection": [0, 0, 0])", R"("fogStart": 50, "fogEnd": 10)", R"("sunIntensity": -1)"}) {
    f.writeScene("Test", std::string(R"({"objects": [ {"name": "E", "components": [ {"type": "Environment", )") + bad +
                             "} ]} ]}");
    std::string error = f.loadError("Test");
    EXPECT_NE(error.find("Environment"), std::string::npos) << bad << ": " << error;
  }
}
