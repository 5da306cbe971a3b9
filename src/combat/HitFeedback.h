#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class AudioSource;
class ControlSwitchScript;
class ExplosionController;
class Image;
class RectLayout;
class ScreenShake;
class TargetScript;
class Text;

// The HUD's answer to every hit, so the player feels the fight without reading numbers:
// - a player bullet hits an enemy: the hit marker flashes where the active form's crosshair stands;
// - an enemy is destroyed: the counter pulses (bigger and golden for a moment);
// - the player is hit: the screen's edge toward the shooter flashes red, the health bar flashes and
//   the health just lost stays drawn as a light segment that drains after a moment, a hurt sound
//   plays, and heavy hits shake the camera;
// - an explosion close by shakes the camera.
// It watches health values and the scene rather than being called by bullets, so every source of
// damage shows the same. Runs in LateUpdate, after the frame's hits and the camera's placement.
class HitFeedback : public Behaviour {
 public:
  Handle<ControlSwitchScript> player;  // whose active form is watched; null: the first in the scene
  Handle<RectLayout> hitMarker;        // moved onto the crosshair; its graphic shows during a marker
  Handle<Text> counter;                // the destroyed/total label that pulses on a kill
  std::vector<Handle<Image>> edges;    // red screen edges: left, right, top (ahead), bottom (behind)
  Handle<Image> healthBar;             // the player's bar, flashed on a hit
  Handle<RectLayout> healthTrail;      // a child of the bar spanning the health just lost
  Handle<AudioSource> hurtSound;       // played on every hit of the player
  Handle<ScreenShake> shake;           // the camera's shake
  float markerTime = 0.15f;            // seconds of game time
  float edgeTime = 0.7f;
  float pulseTime = 0.4f;
  float heavyHit = 0.1f;  // a hit costing this fraction of the health or more shakes the camera

  static void describe(Describe<HitFeedback>& d);

  // Game times of the last events; negative before the first.
  double lastEnemyHit() const { return enemyHitAt_; }
  double lastKill() const { return killAt_; }
  double lastPlayerHit() const { return playerHitAt_; }
  // Camera-relative direction toward the last shooter, on the ground plane: x right, y ahead.
  glm::vec2 lastHitDirection() const { return hitDirection_; }
  // Alpha of an edge now (0 hidden); index as in `edges`.
  float edgeAlpha(int edge) const;

  void Start() override;
  void LateUpdate() override;

 private:
  void watchEnemies(double now);
  void watchPlayer(double now);
  void watchExplosions();
  void draw(double now);
  glm::vec2 shooterDirection(const GameObject& form) const;

  struct Watched {
    const TargetScript* key;  // where it was when first seen; the list is sorted by it
    Handle<TargetScript> health;
    float last = 0;
  };
  std::vector<Watched> enemies_;
  std::vector<TargetScript*> seen_;  // this frame's enemies, kept for its storage
  std::vector<ExplosionController*> explosions_;  // the same for the explosion effects
  std::vector<Handle<GameObject>> blasts_;  // explosion effects already shaken for
  Handle<GameObject> form_;
  float formHealth_ = 0;
  float trailHealth_ = 100;
  float healthMax_ = 100;
  int kills_ = 0;
  double enemyHitAt_ = -1, killAt_ = -1, playerHitAt_ = -1;
  double trailSince_ = -1;  // when the drawn segment of lost health began
  glm::vec2 hitDirection_{0, 1};
  int counterSize_ = 0;
  Color counterColor_;
  Color barColor_;
  float edgeWeight_[4] = {0, 0, 0, 0};
};

}  // namespace tri
