#pragma once
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class Material;
class MeshRenderer;
class TargetScript;
class Transform;

// What a hit on an enemy looks like: every time its health drops, its renderers wear a bright flash
// material for a moment, and its health bar (two boxes above it, turned to the camera) shows the
// health left for a few seconds. It watches the enemy health on its object instead of being called
// by the bullet, so any source of damage shows the same. The flash swaps the renderers' material
// field and puts the own one back, so it works with whatever draws them.
class HitFlash : public Behaviour {
 public:
  std::shared_ptr<Material> flashMaterial;  // worn during a flash
  float flashTime = 0.12f;                  // seconds of game time
  float barTime = 3;                        // seconds the bar stays after the last hit
  Handle<Transform> bar;                    // turned to the camera; its renderers show and hide
  Handle<Transform> barFill;                // scaled along x to the health left, from its left end

  static void describe(Describe<HitFlash>& d);

  // Game time of the last hit; negative before the first.
  double lastHit() const { return lastHit_; }
  bool flashing() const { return flashing_; }
  bool barShown() const { return barShown_; }

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void setFlash(bool on);
  void showBar(bool on);
  Handle<TargetScript> health_;
  float maxHealth_ = 0;
  float lastHealth_ = 0;
  double lastHit_ = -1;
  bool flashing_ = false;
  bool barShown_ = false;
  float fillWidth_ = 1;
  float fillX_ = 0;
  struct Worn {
    Handle<MeshRenderer> renderer;
    std::shared_ptr<Material> own;
  };
  std::vector<Worn> worn_;
};

}  // namespace tri
