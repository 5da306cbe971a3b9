/*
 * Keeps a system's playing state as a flag and a start time, with no per-frame update: whether it
 * still plays is worked out from the game clock when asked. Enabling may start it, disabling stops
 * it, and a start that passes the active check adds one log entry.
 */
#include "platform/present/ParticleSystem.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/present/ParticleLog.h"

namespace tri {

void ParticleSystem::describe(Describe<ParticleSystem>& d) {
  d.field("duration", &ParticleSystem::duration)
      .field("loop", &ParticleSystem::loop)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("effect", &ParticleSystem::effect,
             {{"auto", ParticleEffect::Auto},
              {"muzzleFlash", ParticleEffect::MuzzleFlash},
              {"impact", ParticleEffect::Impact},
              {"explosion", ParticleEffect::Explosion},
              {"fire", ParticleEffect::Fire},
              {"smoke", ParticleEffect::Smoke},
              {"sparkle", ParticleEffect::Sparkle},
              {"fireworks", ParticleEffect::Fireworks},
              {"rocket", ParticleEffect::Rocket},
              {"nitro", ParticleEffect::Nitro},
              {"nitroGlow", ParticleEffect::NitroGlow}})
      .call("Play", &ParticleSystem::Play)
      .call("Stop", &ParticleSystem::Stop);
}

void ParticleSystem::play() {
  // Effects on hidden objects (a gun of a form not in play) are simply not shown; no log line for that.
  if (!isActiveAndEnabled()) return;
  playing_ = true;
  // The same clock reading goes into the log entry, so the entry's time equals startedAt(). A
  // repeated play() moves the start forward and logs again.
  startedAt_ = Time::timeAsDouble();
  ParticleLog::record({gameObject().path(), startedAt_});
}

void ParticleSystem::stop() { playing_ = false; }

// A one-shot that runs out leaves playing_ set; only the time test turns the answer false. With
// duration 5 and a start at 12 s, it is true at 16.9 s and false from 17 s.
bool ParticleSystem::isPlaying() const {
  if (!playing_) return false;
  return loop || Time::timeAsDouble() - startedAt_ < static_cast<double>(duration);
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) play();
}

void ParticleSystem::OnDisable() { stop(); }

}  // namespace tri
