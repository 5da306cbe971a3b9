// What the player sees of every hit, through real bullets in the real gameplay scene: the enemy's
// flash and health bar, the hit marker, the kill's counter pulse, and being hit: the red edge toward
// the shooter, the health just lost drawn as a draining segment, the hurt sound and the camera shake.
#include <gtest/gtest.h>

#include "combat/CombatFixture.h"
#include "combat/HitFeedback.h"
#include "combat/HitFlash.h"
#include "combat/ScreenShake.h"
#include "combat/TargetScriptPlayer.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Material.h"
#include "platform/present/MeshRenderer.h"

namespace tri::test {
namespace {

using HitFeedbackTest = CombatTest;

// Dereferences the search result directly, so a loaded scene with this component is required. The
// reference belongs to that scene and must be fetched again after a reload.
HitFeedback& feedback(Scene& s) { return *s.findFirst<HitFeedback>(); }

TEST_F(HitFeedbackTest, ABulletOnAnEnemyFlashesItShowsItsBarAndTheHitMarkerForAMoment) {
  loadGameplay();
  f.step();
  GameObject& enemy = stillEnemy({0, 0, 25}, 100, 10);
  f.step();
  HitFlash& flash = *enemy.getComponent<HitFlash>();
  MeshRenderer& torso = *enemy.transform().find("Upper/Torso")->gameObject().getComponent<MeshRenderer>();
  MeshRenderer& fill = *enemy.transform().find("HealthBar/Fill")->gameObject().getComponent<MeshRenderer>();
  // The enemy's material is kept before the shot, so the test can tell that the very same one
  // returns after the flash and not just a similar one.
  const std::shared_ptr<Material> own = torso.material;
  Graphic& marker = *object("Canvas/HUD/HitMarker").getComponent<Graphic>();
  EXPECT_FALSE(flash.flashing());
  EXPECT_FALSE(fill.enabled()) << "no bar before the first hit";
  EXPECT_FALSE(marker.enabled());

  const Vector3 aim = enemy.transform().getChild(0).position();
  ASSERT_TRUE(flyOut(f, fireBullet(f.scene(), bulletTemplate(f, "BulletRobot"), aim - Vector3(0, 0, 4), aim)));
  EXPECT_TRUE(flash.flashing());
  EXPECT_EQ(torso.material, flash.flashMaterial);
  EXPECT_TRUE(fill.enabled());
  // The robot's bullet takes 5 of 100, and the full bar is 1.2 wide, so the fill shrinks to 1.2 *
  // 0.95 = 1.14.
  EXPECT_NEAR(fill.transform().localScale().x, 1.2f * 0.95f, 1e-4f) << "the bar shows the health left";
  EXPECT_TRUE(marker.enabled()) << "the crosshair's hit marker";

  // A quarter of a second is enough for the flash and the marker to end, but not for the bar. The
  // further three seconds below outlast the bar too.
  f.stepSeconds(0.25f);
  EXPECT_FALSE(flash.flashing());
  EXPECT_EQ(torso.material, own) << "its own material back";
  EXPECT_FALSE(marker.enabled());
  EXPECT_TRUE(fill.enabled()) << "the bar stays a while";
  f.stepSeconds(3);
  EXPECT_FALSE(fill.enabled());
}

TEST_F(HitFeedbackTest, AKillPulsesTheCounter) {
  loadGameplay();
  f.step();
  // The enemy has exactly the 5 health that one robot bullet takes, so this also covers a death at
  // precisely zero.
  GameObject& enemy = stillEnemy({0, 0, 25}, 5, 10);
  Handle<GameObject> alive(enemy);
  f.step();
  Text& counter = *object("Canvas/HUD/Counter").getComponent<Text>();
  const int size = counter.fontSize();
  const Vector3 aim = enemy.transform().getChild(0).position();
  fireBullet(f.scene(), bulletTemplate(f, "BulletRobot"), aim - Vector3(0, 0, 4), aim);
  for (int i = 0; i < 60 && alive; ++i) f.step();
  ASSERT_FALSE(alive);
  // One more frame lets the counter react to the kill before its size and colour are read.
  f.step();
  EXPECT_GT(feedback(f.scene()).lastKill(), 0);
  EXPECT_GT(counter.fontSize(), size + 8) << "bigger for a moment";
  EXPECT_LT(counter.color.b, 0.5f) << "and golden";
  f.stepSeconds(0.5f);
  EXPECT_EQ(counter.fontSize(), size);
}

// The edge toward the shooter lights, from wherever the shot comes relative to the view.
TEST_F(HitFeedbackTest, BeingHitLightsTheEdgeTowardTheShooterDrainsTheLostHealthAndShakesTheView) {
  struct Case {
    const char* from;
    glm::vec2 side;  // camera right, camera ahead
    int edge;        // left, right, top (ahead), bottom (behind)
  } cases[] = {{"left", {-1, 0}, 0}, {"right", {1, 0}, 1}, {"ahead", {0, 1}, 2}, {"behind", {0, -1}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // Each direction starts with full health and dark edges. Without this, the trail would begin
    // lower and an edge lit by the previous case could still show.
    freshRun();
    loadGameplay();
    f.step(3);
    GameObject& robot = object("Player/RoboPlayer");
    const Transform& cam = object("Main Camera").transform();
    Vector3 right = cam.right(), ahead = cam.forward();
    // Dropping the height before normalizing keeps the shot level and exactly six units away,
    // however far the camera is tilted.
    right.y = ahead.y = 0;
    const Vector3 chest = robot.transform().getChild(0).position();
    // For "left" the side is (-1, 0), so the bullet starts six units against the camera's right
    // axis and flies back to the chest.
    const Vector3 from = chest + glm::normalize(right) * (c.side.x * 6) + glm::normalize(ahead) * (c.side.y * 6);
    ASSERT_TRUE(flyOut(f, fireBullet(f.scene(), bulletTemplate(f, "BulletEnemy"), from, chest)));
    ASSERT_LT(robot.getComponent<TargetScriptPlayer>()->health, 100);

    HitFeedback& fb = feedback(f.scene());
    // All four edges are checked, so a hit that lights the correct edge together with a neighbour
    // fails as well.
    for (int e = 0; e < 4; ++e)
      if (e == c.edge)
        EXPECT_GT(fb.edgeAlpha(e), 0.5f) << "edge " << e;
      else
        EXPECT_LT(fb.edgeAlpha(e), 0.05f) << "edge " << e;
    EXPECT_TRUE(object("Canvas/HUD/HitEdges").getComponent<AudioSource>()->isPlaying()) << "heard";
    EXPECT_GT(object("Main Camera").getComponent<ScreenShake>()->amplitudeNow(), 0.05f);
    Graphic& trail = *object("Canvas/HUD/PlayerHealth/Trail").getComponent<Graphic>();
    RectLayout& span = *object("Canvas/HUD/PlayerHealth/Trail").getComponent<RectLayout>();
    EXPECT_TRUE(trail.enabled());
    // The anchors are fractions of the bar. A hit of 15 leaves 85 of 100, so the lost part spans
    // 0.85 to 1.
    EXPECT_NEAR(span.anchorMin.x, 0.85f, 1e-3f);
    EXPECT_NEAR(span.anchorMax.x, 1.0f, 1e-3f) << "the health just lost stays drawn";

    // By now every effect of the hit must be over, with the shake at exactly zero so that the view
    // comes fully to rest.
    f.stepSeconds(1.5f);
    EXPECT_FALSE(trail.enabled()) << "then drains";
    for (int e = 0; e < 4; ++e) EXPECT_LT(fb.edgeAlpha(e), 0.01f);
    EXPECT_FLOAT_EQ(object("Main Camera").getComponent<ScreenShake>()->amplitudeNow(), 0);
  }
}

}  // namespace
}  // namespace tri::test
