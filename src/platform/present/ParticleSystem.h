#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// A particle effect on its object (muzzle flashes, explosions, fireworks). Headless output draws
// nothing; every start goes to ParticleLog. Emission follows game time.
// What a window draws for a system. Auto picks by the object's name and path ("Muzzle", "Impact",
// "Fire", "Debris", "Smoke", "Sparkle", "Firework", "Rocket", "Nitro", "Explosion"), so placeholder scenes
// look right without naming an effect.
// NitroGlow is the light of a nitro pad as a vehicle crosses it; no name picks it.
enum class ParticleEffect {
  Auto,
  MuzzleFlash,
  Impact,
  Explosion,
  Fire,
  Smoke,
  Sparkle,
  Fireworks,
  Rocket,
  Nitro,
  NitroGlow
};

class ParticleSystem : public Behaviour {
 public:
  float duration = 5;       // seconds of game time one cycle emits; >= 0
  bool loop = true;         // emit again after each cycle until stopped
  bool playOnAwake = true;  // starts each time the system becomes enabled in an active object
  // scene: "auto", "muzzleFlash", "impact", "explosion", "fire", "smoke", "sparkle", "fireworks", "rocket", "nitro",
  // "nitroGlow"
  ParticleEffect effect = ParticleEffect::Auto;

  static void describe(Describe<ParticleSystem>& d);

  // Starts (or restarts) emission. On an inactive object or a disabled system nothing starts.
  void play();
  void stop();
  // True while emitting: looping and not stopped, or within `duration` of game time since play().
  bool isPlaying() const;
  // Game time of the last play(), seconds.
  double startedAt() const { return startedAt_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Play() { play(); }
  void Stop() { stop(); }
  bool playing_ = false;
  double startedAt_ = 0;
};

}  // namespace tri
