/*
 * Flashes an object's meshes and shows its health bar when the health of the TargetScript beside
 * it drops. LateUpdate compares the health with the last frame's, and one hit time drives both
 * effects, each ending after its own duration. A further hit restarts both.
 */
#include "combat/HitFlash.h"

#include <algorithm>

#include "combat/TargetScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/present/Camera.h"
#include "platform/present/Material.h"
#include "platform/present/MeshRenderer.h"

namespace tri {

void HitFlash::describe(Describe<HitFlash>& d) {
  d.field("flashMaterial", &HitFlash::flashMaterial)
      .field("flashTime", &HitFlash::flashTime)
      .field("barTime", &HitFlash::barTime)
      .field("bar", &HitFlash::bar)
      .field("barFill", &HitFlash::barFill);
}

void HitFlash::Start() {
  health_ = getComponent<TargetScript>();
  if (health_) maxHealth_ = lastHealth_ = health_->health;
  if (Transform* fill = barFill.get()) {
    // The full width and position are kept because LateUpdate reshapes the fill from them.
    fillWidth_ = fill->localScale().x;
    fillX_ = fill->localPosition().x;
  }
  showBar(false);
}

void HitFlash::setFlash(bool on) {
  // Without this a second hit during a flash would record the flash material as the meshes' own,
  // and it would never come off.
  if (on == flashing_) return;
  flashing_ = on;
  if (on) {
    worn_.clear();
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>()) {
      // The bar keeps its own colours: it is read, not flashed.
      if (bar && r->transform().isChildOf(*bar)) continue;
      worn_.push_back({Handle<MeshRenderer>(r), r->material});
      if (flashMaterial) r->material = flashMaterial;
    }
  } else {
    for (Worn& w : worn_)
      if (MeshRenderer* r = w.renderer.get()) r->material = w.own;
    worn_.clear();
  }
}

void HitFlash::showBar(bool on) {
  barShown_ = on;
  if (Transform* b = bar.get())
    for (MeshRenderer* r : b->gameObject().getComponentsInChildren<MeshRenderer>(true)) r->setEnabled(on);
}

void HitFlash::LateUpdate() {
  TargetScript* h = health_.get();
  if (!h) return;
  const double now = Time::timeAsDouble();
  if (h->health < lastHealth_) {
    lastHit_ = now;
    setFlash(true);
    showBar(true);
  }
  lastHealth_ = h->health;
  if (flashing_ && now - lastHit_ >= flashTime) setFlash(false);
  if (barShown_ && now - lastHit_ >= barTime) showBar(false);
  if (!barShown_) return;
  if (Transform* fill = barFill.get()) {
    const float f = maxHealth_ > 0 ? std::clamp(h->health / maxHealth_, 0.0f, 1.0f) : 0.0f;
    Vector3 s = fill->localScale();
    s.x = fillWidth_ * f;
    fill->setLocalScale(s);
    Vector3 p = fill->localPosition();
    // Shrinking happens about the centre, so the fill moves left by half the width lost. At half
    // health a width of 2 becomes 1 and the centre moves 0.5, which keeps the left end in place.
    p.x = fillX_ - fillWidth_ * (1 - f) * 0.5f;
    fill->setLocalPosition(p);
  }
  if (Transform* b = bar.get())
    if (auto cam = Camera::main(scene())) b->setRotation(cam->transform().rotation());
}

// A disabled component gets no LateUpdate to end the flash, so the own materials are put back
// here.
void HitFlash::OnDisable() { setFlash(false); }

}  // namespace tri
