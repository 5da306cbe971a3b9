/*
 * Checks what a scene hands over for drawing without drawing anything: the collected render items,
 * the camera chosen as main and the errors of bad material files. Materials and textures come from
 * the engine's assets, which give out one shared instance per file, so a change made through one
 * renderer reaches the others. The main camera is asked for again after each change to the scene,
 * because an answer kept from before must not outlive the change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Camera.h"
#include "platform/present/Material.h"
#include "platform/present/MeshRenderer.h"
#include "platform/present/Rendering.h"
#include "platform/present/Texture.h"
#include "platform/scene/Assets.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

class RenderTest : public ::testing::Test {
 protected:
  // The files are written before any scene is loaded, as the material names its texture by path
  // and the scenes name the material.
  void SetUp() override {
    f.writeAsset("textures/robot1.json", R"({"width": 64, "height": 32, "color": [1, 0, 0]})");
    // A binary PPM: a text header with a comment line in it, then 8 x 4 pixels of three bytes
    // each, 96 in all.
    f.writeAsset("textures/robot2.ppm", "P6\n# skin\n8 4\n255\n" + std::string(8 * 4 * 3, '\x7f'));
    f.writeAsset("materials/robot.json", R"({"mainTexture": "textures/robot1.json", "color": [0.5, 0.5, 0.5, 1]})");
  }
  test::EngineFixture f;
};

}  // namespace

TEST_F(RenderTest, ChangingTheMainTextureOfASharedMaterialChangesEveryRendererUsingIt) {
  f.loadText(R"({"objects": [
      {"name": "Body", "components": [ {"type": "MeshRenderer", "shape": "capsule", "material": "asset:materials/robot.json"} ]},
      {"name": "Gun", "position": [1, 2, 3],
       "components": [ {"type": "MeshRenderer", "shape": "cylinder", "material": "asset:materials/robot.json"} ]},
      {"name": "Eye", "components": [ {"type": "Camera"} ], "tag": "MainCamera"} ]})");
  auto& body = *f.scene().findObject("Body")->getComponent<MeshRenderer>();
  auto& gun = *f.scene().findObject("Gun")->getComponent<MeshRenderer>();
  ASSERT_TRUE(body.material);
  EXPECT_EQ(body.material, gun.material) << "one instance per material asset";
  EXPECT_EQ(body.shape, PrimitiveShape::Capsule);
  auto robot1 = f.engine().assets().load<Texture>("textures/robot1.json");
  EXPECT_EQ(body.material->mainTexture, robot1) << "the material's texture is the assets' own instance";
  EXPECT_EQ(robot1->width(), 64);

  auto robot2 = f.engine().assets().load<Texture>("textures/robot2.ppm");
  ASSERT_TRUE(robot2);
  EXPECT_EQ(robot2->name(), "robot2");
  EXPECT_EQ(robot2->height(), 4);
  // Set through Body alone. Gun holds the same material and has to show the new texture as well.
  body.material->mainTexture = robot2;
  f.step();

  RenderFrame frame = collectRenderFrame(f.scene(), 16.0f / 9.0f);
  EXPECT_TRUE(frame.hasCamera);
  ASSERT_EQ(frame.items.size(), 2u);
  for (const auto& item : frame.items) EXPECT_EQ(item.texture, robot2);
  // Items follow the order of the scene, so item 1 is Gun, and [3][1] is the y of its position (1,
  // 2, 3).
  EXPECT_FLOAT_EQ(frame.items[1].model[3][1], 2.0f);
  // The 0.5 in the material file is an sRGB value, which becomes about 0.214 in linear light.
  EXPECT_FLOAT_EQ(frame.items[0].color.r, srgbToLinear(0.5f)) << "colours are drawn in linear light";

  gun.setEnabled(false);
  EXPECT_EQ(collectRenderFrame(f.scene(), 1.0f).items.size(), 1u) << "a disabled renderer is not drawn";
}

TEST_F(RenderTest, MainCameraIsTheEnabledCameraOnAnActiveObjectTaggedMainCamera) {
  f.loadText(R"({"objects": [
      {"name": "Side", "components": [ {"type": "Camera", "fieldOfView": 40} ]},
      {"name": "Rig", "active": false, "children": [
        {"name": "Main", "tag": "MainCamera", "components": [ {"type": "Camera"} ]} ]} ]})");
  // "Side" is enabled and active but has no tag, and it does not step in for the missing main
  // camera.
  EXPECT_EQ(Camera::main(), nullptr) << "the tagged camera is inactive";
  // Activating the parent is enough, since the camera's own object was never switched off.
  f.scene().findPath("Rig")->setActive(true);
  Ptr<Camera> main = Camera::main();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->gameObject().path(), "Rig/Main");
  // The default angle, which shows that this is not "Side" with its 40.
  EXPECT_FLOAT_EQ(main->fieldOfView, 60.0f);
  main->setEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderTest, MainCameraFollowsEveryChangeOfItsSceneAndEachSceneHasItsOwn) {
  // The answer is kept between calls: each change below must be seen by the very next call.
  f.loadText(R"({"objects": [
      {"name": "Early", "tag": "MainCamera", "components": [ {"type": "Camera", "enabled": false} ]},
      {"name": "Main", "tag": "MainCamera", "components": [ {"type": "Camera"} ]},
      {"name": "Plain", "components": [ {"type": "Camera"} ]} ]})");
  Scene& scene = f.scene();
  auto camera = [&](const char* name) { return scene.findObject(name)->getComponent<Camera>(); };
  auto mainName = [&]() -> std::string {
    Ptr<Camera> c = Camera::main(scene);
    return c ? c->gameObject().name() : "none";
  };
  Ptr<Camera> plain = camera("Plain");
  GameObject& plainObject = plain->gameObject();

  // This scene is made by hand beside the one the engine runs. It shows that an answer kept for
  // one scene is not given for the other.
  Scene other("Other", 1);
  other.awakeAll();
  GameObject& otherEye = other.createObject("OtherEye");
  otherEye.setTag("MainCamera");
  auto mainOfOther = [&]() -> std::string {
    Ptr<Camera> c = Camera::main(other);
    return c ? c->gameObject().name() : "none";
  };
  // Asked before a camera exists, so that "none" is the kept answer which adding the camera must
  // replace.
  EXPECT_EQ(mainOfOther(), "none");
  otherEye.addComponent<Camera>();

  // The cases run in order, each on the scene the one before left behind, so they cannot be moved
  // or dropped singly. Tagging Plain changes nothing while Main stands before it in the scene, but
  // makes Plain the answer once Main is deactivated or removed. The removal needs a step before
  // the object is gone.
  struct Case {
    const char* change;
    std::function<void()> apply;
    const char* expect;
  } cases[] = {
      {"as loaded", [] {}, "Main"},
      {"an earlier camera enabled", [&] { camera("Early")->setEnabled(true); }, "Early"},
      {"the earlier one untagged", [&] { scene.findObject("Early")->setTag("Untagged"); }, "Main"},
      {"a later one tagged", [&] { plainObject.setTag("MainCamera"); }, "Main"},
      {"the main one deactivated", [&] { scene.findObject("Main")->setActive(false); }, "Plain"},
      {"the main one back", [&] { scene.findPath("Main")->setActive(true); }, "Main"},
      {"the main one removed", [&] { scene.destroy(*scene.findObject("Main")); f.step(); }, "Plain"},
      {"the last one disabled", [&] { plain->setEnabled(false); }, "none"},
      {"a camera added",
       [&] {
         // By now Main is gone, Plain is disabled and Early has lost its tag, so the new camera is
         // the sole candidate.
         GameObject& late = scene.createObject("Late");
         late.setTag("MainCamera");
         late.addComponent<Camera>();
       },
       "Late"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mainName(), mainName());  // a kept answer in place before the change
    c.apply();
    EXPECT_EQ(mainName(), c.expect) << c.change;
    EXPECT_EQ(mainOfOther(), "OtherEye") << "the other scene keeps its own, after: " << c.change;
  }
  // Without an argument the call means the scene that the engine is running.
  EXPECT_EQ(Camera::main(), Camera::main(scene)) << "the running engine's scene";
}

TEST_F(RenderTest, BadMaterialAndTextureFilesAreLoadErrorsNamingTheFile) {
  struct Case {
    const char* file;
    const char* text;
    const char* expect;
  } cases[] = {
      {"materials/missing.json", R"({"mainTexture": "textures/nope.png"})", "textures/nope.png"},
      {"materials/escape.json", R"({"mainTexture": "../settings.json"})", "mainTexture"},
      {"materials/typo.json", R"({"mainTextur": "textures/robot1.json"})", "unknown field 'mainTextur'"},
      {"materials/badpng.json", R"({"mainTexture": "textures/fake.png"})", "not a valid PNG"},
      {"materials/bright.json", R"({"color": [1e300, 0, 0]})", "at most a million"},
      {"materials/brighttex.json", R"({"mainTexture": "textures/bright.json"})", "at most a million"},
  };
  f.writeAsset("textures/fake.png", "this is not a png image");
  // The size limit holds for negative values too. 1e300 fits a double but lies far outside a
  // float, whose largest value is about 3.4e38.
  f.writeAsset("textures/bright.json", R"({"color": [1, -1e300, 0]})");
  f.engine();
  // Each case has its own file name, so the engine needs no restart: a material kept from an
  // earlier case is never asked for again.
  for (const auto& c : cases) {
    f.writeAsset(c.file, c.text);
    f.writeScene("Test", std::string(R"({"objects": [ {"name": "M", "components": [
        {"type": "MeshRenderer", "material": "asset:)") +
                             c.file + R"("} ]} ]})");
    std::string e = f.loadError("Test");
    // The material must be named even when the fault sits in the texture it refers to, so that the
    // error leads back to the file the scene uses.
    EXPECT_NE(e.find(c.file), std::string::npos) << c.file << ": " << e;
    EXPECT_NE(e.find(c.expect), std::string::npos) << c.file << ": " << e;
  }
}
