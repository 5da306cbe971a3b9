/*
 * Checks what a scene turns into for drawing: render items with culling and lighting, and the
 * sprites and boxes made by particle effects and trails. The effect tests repeat one cycle: step
 * the engine, let ParticleEffects update from the scene at the current game time, then append its
 * contents to an empty frame. ParticleEffects keeps its particles from one update to the next, so
 * counts taken at different moments show what was emitted and what has died. Other tests check how
 * a system's effect is chosen and that each named effect has a preset.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/present/Environment.h"
#include "platform/present/ParticleEffects.h"
#include "platform/present/ParticleSystem.h"
#include "platform/present/Rendering.h"
#include "support/EngineFixture.h"

using namespace tri;

TEST(DrawList, ItemsOutsideTheCamerasViewAreCulledAndTheLightingComesFromTheEnvironment) {
  test::EngineFixture f;
  f.loadText(R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [ {"type": "Camera", "farClipPlane": 100} ]},
      {"name": "Ahead", "position": [0, 0, 10], "components": [ {"type": "MeshRenderer"} ]},
      {"name": "Behind", "position": [0, 0, -10], "components": [ {"type": "MeshRenderer"} ]},
      {"name": "FarRight", "position": [60, 0, 10], "components": [ {"type": "MeshRenderer"} ]},
      {"name": "BeyondFar", "position": [0, 0, 150], "components": [ {"type": "MeshRenderer"} ]},
      {"name": "EdgeOfView", "position": [6.2, 0, 10], "scale": [2, 2, 2], "components": [ {"type": "MeshRenderer"} ]} ]})");
  RenderFrame frame = collectRenderFrame(f.scene(), 16.0f / 9.0f);
  // Collecting takes in the renderers outside the view as well. cullToView then marks the items
  // and returns how many are visible, without removing any, so the indices still follow the
  // scene's order.
  ASSERT_EQ(frame.items.size(), 5u);
  EXPECT_EQ(cullToView(frame), 2u);
  const bool expected[] = {true, false, false, false, true};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(frame.items[i].visible, expected[i]) << i;
  // Without an Environment: the clear midday defaults, in linear light.
  tri::Environment defaults;
  // Colours arrive as vectors with r, g, b in x, y, z, already converted from sRGB to linear.
  EXPECT_NEAR(frame.lighting.skyTop.z, srgbToLinear(defaults.skyTop.b), 1e-6f);
  EXPECT_NEAR(frame.lighting.fogColor.x, srgbToLinear(defaults.skyHorizon.r), 1e-6f) << "fog in the horizon's colour";
  EXPECT_NEAR(glm::length(frame.lighting.sunDirection), 1.0f, 1e-5f);
}

TEST(DrawList, PlayedEffectsBecomeSpritesThatLiveTheirTimeAndTrailsStreakBehindWhatMoves) {
  test::EngineFixture f;
  f.loadText(R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [ {"type": "Camera"} ]},
      {"name": "EnemyDebris", "position": [0, 1, 10], "components": [ {"type": "ParticleSystem", "duration": 1, "loop": false} ]},
      {"name": "Wreck", "children": [
        {"name": "Fire", "position": [3, 0, 10], "components": [ {"type": "ParticleSystem", "duration": 2, "playOnAwake": false} ]} ]},
      {"name": "Bullet", "position": [0, 1, 5], "components": [ {"type": "TrailRenderer", "time": 0.1, "width": 0.2} ]} ]})");
  ParticleEffects fx;
  // The bullet moves one unit along z before each step, so every update finds it in a new place; a
  // trail needs that movement. Updating once per step also keeps the effects in time with the
  // game.
  auto frameAfter = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      f.scene().findObject("Bullet")->transform().translate({0, 0, 1});
      f.step();
      fx.update(f.scene(), Time::timeAsDouble());
    }
    RenderFrame frame;
    fx.appendTo(frame);
    return frame;
  };
  RenderFrame first = frameAfter(2);
  // The debris system's play at awake is an explosion: a flash, fireball and smoke as sprites, pieces as boxes.
  EXPECT_GT(first.sprites.size(), 30u);
  EXPECT_GE(first.items.size(), 5u) << "flying debris pieces";
  bool streak = false;
  // Picks out the tracer by its direction along z, its additive blending and its size, which is
  // exactly the trail's width of 0.2.
  for (const Sprite& s : first.sprites) streak |= s.axis.z > 0.5f && s.additive && s.size == 0.2f;
  EXPECT_TRUE(streak) << "the moving bullet leaves a tracer along its path";

  Ptr<ParticleSystem> fire = f.scene().findPath("Wreck/Fire")->getComponent<ParticleSystem>();
  EXPECT_EQ(resolveEffect(*fire), ParticleEffect::Fire) << "a looping system called Fire burns";
  fire->play();
  frameAfter(30);
  // Counts the particles of every effect together, so remains of the explosion may be included.
  std::size_t burning = fx.liveParticles();
  fire->stop();
  // The fire was stopped first, since a looping system would go on emitting. The bullet keeps
  // moving through these frames and may still leave a streak, so the checks look at particles and
  // items, not at sprites.
  RenderFrame later = frameAfter(300);  // 5 s: the explosion's smoke and the fire's flames are gone
  EXPECT_GT(burning, 20u);
  EXPECT_EQ(fx.liveParticles(), 0u) << "a stopped fire emits no more and every particle lives its time";
  EXPECT_TRUE(later.items.empty());
}

TEST(DrawList, AnAutoEffectIsChosenByTheSystemsNameAndPath) {
  test::EngineFixture f;
  f.loadText(R"({"objects": [
      {"name": "Gun", "children": [ {"name": "Muzzle", "components": [ {"type": "ParticleSystem", "playOnAwake": false} ]} ]},
      {"name": "Impact", "components": [ {"type": "ParticleSystem", "playOnAwake": false, "loop": false} ]},
      {"name": "TrafficDebris", "children": [ {"name": "Fire", "components": [ {"type": "ParticleSystem", "playOnAwake": false, "loop": false} ]} ]},
      {"name": "Fireworks", "components": [ {"type": "ParticleSystem", "playOnAwake": false} ]},
      {"name": "Sparkle", "components": [ {"type": "ParticleSystem", "playOnAwake": false} ]},
      {"name": "Chimney", "components": [ {"type": "ParticleSystem", "playOnAwake": false, "effect": "nitro"} ]} ]})");
  // Shows which rule wins. A Fire that does not loop, below TrafficDebris, is an explosion,
  // whereas the looping Wreck/Fire in the test above burns. Fireworks is not taken for Fire
  // although it begins with that word, and Chimney's explicit effect is used whatever its name.
  const std::pair<const char*, ParticleEffect> cases[] = {{"Gun/Muzzle", ParticleEffect::MuzzleFlash},
                                                          {"Impact", ParticleEffect::Impact},
                                                          {"TrafficDebris/Fire", ParticleEffect::Explosion},
                                                          {"Fireworks", ParticleEffect::Fireworks},
                                                          {"Sparkle", ParticleEffect::Sparkle},
                                                          {"Chimney", ParticleEffect::Nitro}};
  for (const auto& [path, effect] : cases)
    EXPECT_EQ(resolveEffect(*f.scene().findPath(path)->getComponent<ParticleSystem>()), effect) << path;
}

// Every effect a scene can name has a row of its own in the preset table (a missing one would show
// smoke), and each shows something the moment it plays.
TEST(DrawList, EveryNamedEffectHasItsOwnPresetAndShowsAtOnce) {
  const std::pair<const char*, ParticleEffect> effects[] = {
      {"muzzleFlash", ParticleEffect::MuzzleFlash}, {"impact", ParticleEffect::Impact},
      {"explosion", ParticleEffect::Explosion},     {"fire", ParticleEffect::Fire},
      {"smoke", ParticleEffect::Smoke},             {"sparkle", ParticleEffect::Sparkle},
      {"fireworks", ParticleEffect::Fireworks},     {"rocket", ParticleEffect::Rocket},
      {"nitro", ParticleEffect::Nitro},             {"nitroGlow", ParticleEffect::NitroGlow}};
  for (const auto& [name, effect] : effects) {
    SCOPED_TRACE(name);
    // A row found by fallback would carry a different effect from the one asked for.
    EXPECT_EQ(ParticleEffects::preset(effect).effect, effect);
    test::EngineFixture f;
    f.loadText(std::string(R"({"objects": [ {"name": "System", "components": [ {"type": "ParticleSystem", "effect": ")") +
               name + R"("} ]} ]})");
    ParticleEffects fx;
    // One step and one update are all an effect gets, so a preset that emits its first particle
    // later would fail.
    f.step();
    fx.update(f.scene(), Time::timeAsDouble());
    RenderFrame frame;
    fx.appendTo(frame);
    EXPECT_GT(frame.sprites.size(), 0u);
  }
}

// The nitro jet on a vehicle facing +z: cyan streaks that fly out behind it, and a second play while
// it burns restarts it rather than lighting a second jet beside it.
TEST(DrawList, TheNitroJetStreaksCyanBehindItsVehicleAndAReplayKeepsOneJet) {
  test::EngineFixture f;
  f.loadText(R"({"objects": [
      {"name": "Jet", "position": [0, 1, 0], "components": [ {"type": "ParticleSystem", "effect": "nitro", "playOnAwake": false} ]} ]})");
  Ptr<ParticleSystem> jet = f.scene().findObject("Jet")->getComponent<ParticleSystem>();
  ParticleEffects fx;
  // Steps at 60 frames a second, so run(1) is 60 updates; a fraction of a frame is dropped.
  auto run = [&](float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      f.step();
      fx.update(f.scene(), Time::timeAsDouble());
    }
  };
  jet->play();
  run(1);
  RenderFrame frame;
  fx.appendTo(frame);
  ASSERT_FALSE(frame.sprites.empty());
  // The jet stands at z = 0 facing +z, so its particles must have negative z; 0.05 leaves room for
  // those just emitted. Blue and green must each be more than twice the red.
  for (const Sprite& s : frame.sprites) {
    EXPECT_LT(s.position.z, 0.05f) << "behind, never ahead";
    EXPECT_GT(glm::length(s.axis), 0.0f) << "a streak";
    EXPECT_GT(s.color.b, s.color.r * 2) << "cyan";
    EXPECT_GT(s.color.g, s.color.r * 2) << "cyan";
  }
  // The level of a single jet after one second, used as the measure for the replay below.
  const std::size_t once = fx.liveParticles();

  jet->stop();
  run(1);
  // Must be empty before the replay, or leftovers would be counted as part of the new jet.
  ASSERT_EQ(fx.liveParticles(), 0u);
  // Played five times in one frame: five bursts, which are gone within the second, and one jet.
  for (int i = 0; i < 5; ++i) jet->play();
  run(1);
  // The bounds are half and one and a half times the single jet. With 100 particles for one jet,
  // 51 to 149 pass, while two jets side by side would give about 200 and five about 500.
  EXPECT_GT(fx.liveParticles(), once / 2);
  EXPECT_LT(fx.liveParticles(), once * 3 / 2) << "each replay lit another jet";
}
