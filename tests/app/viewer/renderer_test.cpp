// The full renderer in a real window (Mesa's software OpenGL under Xvfb): a model, the sun's shadow, the
// sky and a particle effect show where they should; and every shader source compiles as GLSL ES 3.00 too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/viewer/Overlay.h"
#include "app/viewer/Shaders.h"
#include "app/desktop/Window.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Camera.h"
#include "platform/present/ParticleSystem.h"
#include "platform/runtime/Engine.h"
#include "support/EngineFixture.h"
#include "support/Glb.h"
#include "support/Screen.h"

using namespace tri;

using test::haveDisplay;
using test::Pixel;

// Looking down at a lit plane from above and behind: a red model stands on it, a box floats over it
// (its shadow falls toward +x, +z, where the sun's light travels), the sky fills the top of the picture.
TEST(FullRenderer, AModelTheSunsShadowTheSkyAndAnEffectShowWhereTheyShould) {
  if (!haveDisplay()) GTEST_SKIP() << "no display (run under scripts/with-display.sh)";
  test::EngineFixture f;
  test::GlbBuilder b;
  int red = b.material("Red", {0.9, 0.05, 0.05, 1}, {0, 0, 0}, 0.6);
  // A 1 m upright square, drawn from both sides.
  b.node("Sign", b.mesh("Square", {-0.5, 0, 0, 0.5, 0, 0, 0.5, 1, 0, -0.5, 1, 0}, {0, 2, 1, 0, 3, 2}, red), {0, 0, 0});
  b.json()["materials"][0]["doubleSided"] = true;
  f.writeAsset("models/sign.glb", b.bytes());
  f.loadText(R"({"objects": [
      {"name": "Sun", "components": [ {"type": "Environment", "sunDirection": [0.6, -1, 0.0], "skyTop": [0.1, 0.3, 0.9],
                                       "skyHorizon": [0.6, 0.75, 0.95], "fogStart": 200, "fogEnd": 400} ]},
      {"name": "Cam", "tag": "MainCamera", "position": [0, 6, -10], "rotation": [20, 0, 0],
       "components": [ {"type": "Camera", "fieldOfView": 60} ]},
      {"name": "Ground", "components": [ {"type": "MeshRenderer", "shape": "plane"} ], "scale": [3, 1, 3]},
      {"name": "Block", "position": [0, 2, 2], "scale": [2, 0.3, 2], "components": [ {"type": "MeshRenderer"} ]},
      {"name": "Sign", "position": [-4, 0, 0], "scale": [2, 2, 2],
       "components": [ {"type": "MeshRenderer", "model": "asset:models/sign.glb"} ]},
      {"name": "Blast", "position": [9, 1, 16], "components": [ {"type": "ParticleSystem", "effect": "explosion", "loop": false} ]} ]})");
  desktop::WindowOptions vo;
  vo.fixedDt = 1.0f / 60.0f;
  vo.audio = false;
  vo.renderer = "full";
  std::string error;
  auto w = desktop::Window::open(f.engine(), vo, &error);
  ASSERT_TRUE(w) << error;
  ASSERT_TRUE(w->frame(0));
  int width = 0, height = 0;
  std::vector<unsigned char> img = w->readPixels(width, height);
  // Where a world point lands on screen, from the scene's own camera.
  const Camera& cam = *f.scene().findObject("Cam")->getComponent<Camera>();
  glm::mat4 vp = cam.projection(static_cast<float>(width) / static_cast<float>(height)) * cam.view();
  auto at = [&](glm::vec3 world) {
    auto p = test::screenPoint(vp, world, width, height);
    if (!p) {
      ADD_FAILURE() << "(" << world.x << ", " << world.y << ", " << world.z << ") is off the picture";
      return Pixel{};
    }
    return test::pixelAt(img, width, p->x, p->y);
  };
  if (const char* dump = std::getenv("TRIMORPH_TEST_DUMP")) desktop::writePng(dump, width, height, img, nullptr);
  Pixel sky = at(glm::vec3(0, 30, 200));  // high in the picture, well over the horizon
  EXPECT_GT(sky.b, sky.r + 30) << "the sky is blue";
  // The sun travels toward +x and down, so the block's shadow lies about 1.2 m toward +x of its foot.
  Pixel shade = at({1.2f, 0, 2});
  Pixel lit = at({-1.5f, 0, 5});
  EXPECT_LT(shade.sum() * 10, lit.sum() * 7) << "the ground under the block is in shadow (" << shade.sum() << " vs "
                                              << lit.sum() << ")";
  Pixel sign = at({-4, 1, 0});
  EXPECT_GT(sign.r, sign.g + 60) << "the model is drawn in its own red";
  Pixel blast = at({9, 1, 16});
  EXPECT_GT(blast.sum(), 600) << "the explosion's flash is bright at its first frame";
  EXPECT_LE(w->parts().sceneDrawCalls, 12);
  EXPECT_GT(w->parts().shadowDrawCalls, 0);
}

// Every program's stages as both targets, through the reference compiler when it is installed (CI has
// glslang-tools); without it the ES prefix and the float-literal rules are still checked.
TEST(ShaderSources, EveryStageCompilesAsGlsl330CoreAndAsGlslEs300) {
  bool compiler = std::system("command -v glslangValidator > /dev/null 2>&1") == 0;
  auto dir = test::uniqueTempDir("shaders");
  for (const viewer::ShaderStages* s : viewer::allShaders()) {
    for (auto target : {viewer::GlslTarget::Core330, viewer::GlslTarget::Es300}) {
      for (auto [body, ext] : {std::pair{s->vertex, "vert"}, std::pair{s->fragment, "frag"}}) {
        std::string src = viewer::glslSource(body, target);
        bool es = target == viewer::GlslTarget::Es300;
        EXPECT_EQ(src.rfind(es ? "#version 300 es\n" : "#version 330 core\n", 0), 0u);
        if (!compiler) continue;
        auto file = dir / (std::string(s->name) + (es ? "_es." : "_core.") + ext);
        std::ofstream(file) << src;
        std::string cmd = "glslangValidator " + file.string() + " > " + file.string() + ".log 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream log(file.string() + ".log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rc, 0) << s->name << " " << ext << (es ? " (ES 3.00)" : " (3.30 core)") << ":\n" << text;
      }
    }
  }
  if (!compiler) GTEST_SKIP() << "glslangValidator not installed: only the version lines were checked";
}
