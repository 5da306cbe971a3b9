// What the full renderer leaves out to stay cheap, checked in a real window (Mesa's software OpenGL under
// Xvfb) by what reaches the screen: models far away drawn in their far version and still seen, shadow
// casters kept exactly when their shadow can fall into the view, the sky going on below the horizon
// without a seam where its drawing stops; and which OpenGL renderers count as running on the CPU.
#include <gtest/gtest.h>

#include <string>

#include "app/desktop/Window.h"
#include "app/viewer/Gl.h"
#include "app/viewer/SceneRenderer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Camera.h"
#include "platform/runtime/Engine.h"
#include "support/EngineFixture.h"
#include "support/Glb.h"
#include "support/Screen.h"

using namespace tri;

namespace {

using test::haveDisplay;
using test::Pixel;

// The window on the fixture's scene after one frame, and the colour where a world point lands.
struct Shot {
  std::unique_ptr<desktop::Window> window;
  std::vector<unsigned char> image;
  int width = 0, height = 0;
  glm::mat4 viewProjection{1.0f};

  bool take(test::EngineFixture& f) {
    desktop::WindowOptions vo;
    vo.fixedDt = 1.0f / 60.0f;
    vo.audio = false;
    vo.renderer = "full";
    std::string error;
    window = desktop::Window::open(f.engine(), vo, &error);
    if (!window) {
      ADD_FAILURE() << error;
      return false;
    }
    if (!window->frame(0)) return false;
    image = window->readPixels(width, height);
    const Camera& cam = *f.scene().findObject("Cam")->getComponent<Camera>();
    viewProjection = cam.projection(static_cast<float>(width) / static_cast<float>(height)) * cam.view();
    return true;
  }
  Pixel pixel(int x, int y) const { return test::pixelAt(image, width, x, y); }
  Pixel at(glm::vec3 world) const {
    auto p = test::screenPoint(viewProjection, world, width, height);
    if (!p) {
      ADD_FAILURE() << "(" << world.x << ", " << world.y << ", " << world.z << ") is off the picture";
      return {};
    }
    return pixel(p->x, p->y);
  }
};

}  // namespace

TEST(SoftwareRenderer, TheRenderersThatRunOnTheCpuAreKnownByName) {
  const struct {
    const char* name;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(viewer::isSoftwareRenderer(c.name), c.software) << c.name;
}

// A row of signs of 200 triangles each far down the view, a row farther still where they are specks, and
// one close by: the far ones go out in their far version, the farthest in their distant one (fewer
// triangles still), and both rows still show in their colour.
TEST(FullRenderer, ModelsFarAwayAreDrawnWithFewerTrianglesAndStillSeen) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (run under scripts/with-display.sh)";
  test::EngineFixture f;
  test::GlbBuilder b;
  int red = b.material("Red", {0.9, 0.05, 0.05, 1}, {0, 0, 0}, 0.6);
  // A 1 m square of 10 x 10 cells in the x-y plane, facing -z (the camera).
  std::vector<float> positions;
  std::vector<std::uint32_t> indices;
  const int n = 10;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      positions.insert(positions.end(), {static_cast<float>(i) / n - 0.5f, static_cast<float>(j) / n, 0});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      auto a = static_cast<std::uint32_t>(j * (n + 1) + i), c = a + n + 1;
      indices.insert(indices.end(), {a, c, a + 1, a + 1, c, c + 1});
    }
  b.node("Sign", b.mesh("Grid", positions, indices, red), {0, 0, 0});
  b.json()["materials"][0]["doubleSided"] = true;
  f.writeAsset("models/grid.glb", b.bytes());
  std::string objects;
  for (int i = 0; i < 10; ++i)
    for (int z : {150, 300})
      objects += R"(, {"name": "Far)" + std::to_string(i) + "-" + std::to_string(z) + R"(", "position": [)" +
                 std::to_string(i * 6 - 27) + ", 0, " + std::to_string(z) +
                 R"(], "scale": [2, 2, 2], "components": [ {"type": "MeshRenderer", "model": "asset:models/grid.glb"} ]})";
  f.loadText(R"({"objects": [
      {"name": "Sun", "components": [ {"type": "Environment", "fogStart": 600, "fogEnd": 900} ]},
      {"name": "Cam", "tag": "MainCamera", "position": [0, 1, -10], "components": [ {"type": "Camera", "fieldOfView": 60} ]},
      {"name": "Near", "position": [-3, 0, 0], "scale": [2, 2, 2],
       "components": [ {"type": "MeshRenderer", "model": "asset:models/grid.glb"} ]})" +
             objects + "]}");
  Shot shot;
  ASSERT_TRUE(shot.take(f));
  viewer::SceneStats stats = shot.window->sceneStats();
  EXPECT_EQ(stats.farItems, 20u);
  EXPECT_EQ(stats.distantItems, 10u) << "the row at 300 m";
  EXPECT_LT(stats.triangles, 200u + 10u * 100u + 10u * 20u)
      << "the far signs are drawn with at most half their triangles, the distant ones with a tenth";
  Pixel near = shot.at({-3, 1, 0});
  EXPECT_GT(near.r, near.g + 60);
  for (int i = 0; i < 10; ++i)
    for (float z : {150.0f, 300.0f}) {
      Pixel far = shot.at({static_cast<float>(i * 6 - 27), 1, z});
      EXPECT_GT(far.r, far.g + 60) << "far sign " << i << " at " << z << " m shows red";
    }
}

// The sun shines straight down. A box high over the ground ahead is out of the picture but its shadow
// lies on the ground in it: it is drawn into the shadow map. A box behind the camera casts where nothing
// is seen: it is not. Beyond the shadow distance a small box (one of a far crowd) casts nothing, while a
// large one (a building) still does.
TEST(FullRenderer, CastersAreDrawnExactlyWhenTheirShadowCanFallIntoTheView) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (run under scripts/with-display.sh)";
  test::EngineFixture f;
  f.loadText(R"({"objects": [
      {"name": "Sun", "components": [ {"type": "Environment", "sunDirection": [0, -1, 0], "fogStart": 300, "fogEnd": 600} ]},
      {"name": "Cam", "tag": "MainCamera", "position": [0, 2, -10], "components": [ {"type": "Camera", "fieldOfView": 60} ]},
      {"name": "Ground", "components": [ {"type": "MeshRenderer", "shape": "plane"} ], "scale": [3, 1, 3]},
      {"name": "Overhead", "position": [0, 30, 8], "scale": [4, 1, 4], "components": [ {"type": "MeshRenderer"} ]},
      {"name": "Behind", "position": [0, 1, -30], "scale": [2, 2, 2], "components": [ {"type": "MeshRenderer"} ]},
      {"name": "FarSmall", "position": [30, 1, 45], "scale": [2, 2, 2], "components": [ {"type": "MeshRenderer"} ]},
      {"name": "FarLarge", "position": [-30, 4, 45], "scale": [8, 8, 8], "components": [ {"type": "MeshRenderer"} ]} ]})");
  Shot shot;
  ASSERT_TRUE(shot.take(f));
  EXPECT_EQ(shot.window->sceneStats().casters, 3u) << "the ground, the box overhead and the large far box";
  Pixel shade = shot.at({0, 0, 8});
  Pixel lit = shot.at({6, 0, 8});
  EXPECT_LT(shade.sum() * 10, lit.sum() * 7) << "the box overhead shades the ground (" << shade.sum() << " vs "
                                              << lit.sum() << ")";
}

// Looking down over an empty world: the sky's colour below the horizon runs on to the bottom of the
// picture with no step where the sky's own drawing ends and the cleared picture begins.
TEST(FullRenderer, BelowTheHorizonTheSkyRunsOnWithoutASeam) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (run under scripts/with-display.sh)";
  test::EngineFixture f;
  f.loadText(R"({"objects": [
      {"name": "Sun", "components": [ {"type": "Environment", "groundColor": [0.1, 0.5, 0.1, 1]} ]},
      {"name": "Cam", "tag": "MainCamera", "position": [0, 2, 0], "rotation": [20, 0, 0],
       "components": [ {"type": "Camera", "fieldOfView": 60} ]} ]})");
  Shot shot;
  ASSERT_TRUE(shot.take(f));
  int x = shot.width / 2;
  int largest = 0;
  for (int y = 1; y < shot.height; ++y) {
    Pixel a = shot.pixel(x, y - 1), c = shot.pixel(x, y);
    largest = std::max({largest, std::abs(a.r - c.r), std::abs(a.g - c.g), std::abs(a.b - c.b)});
  }
  EXPECT_LE(largest, 4) << "the colour changes smoothly from the top of the picture to its bottom";
  Pixel top = shot.pixel(x, 0), bottom = shot.pixel(x, shot.height - 1);
  EXPECT_GT(top.b, bottom.b + 20) << "sky above, the ground's colour in the haze below";
}
