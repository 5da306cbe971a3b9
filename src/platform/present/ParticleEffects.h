#pragma once
// The particles a window draws, simulated from what the particle systems report: each play in the
// ParticleLog since the last update starts that system's effect at its object (a burst, and for a
// system that keeps playing an emitter that follows the object until it stops), and every TrailRenderer
// leaves a streak of where it was. Particles live in game time (they freeze while the game is paused)
// and stay after their system's object is gone, as smoke does. Each particle has a colour curve (three
// keys over its life), a size curve (start to end), a velocity with gravity and drag; debris pieces are
// small boxes that tumble and cast shadows. Plain data, no graphics: tests step it without a window.
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "platform/core/Object.h"
#include "platform/present/ParticleSystem.h"
#include "platform/present/Rendering.h"
#include "platform/present/TrailRenderer.h"

namespace tri {

class Scene;
class GameObject;

// The effect a system shows: its `effect`, or for Auto the one its object's name and path call for.
ParticleEffect resolveEffect(const ParticleSystem& system);

class ParticleEffects {
 public:
  ParticleEffects();
  // Advances to game time `time` (seconds) in `scene`. A different scene, or a clock that went back,
  // starts afresh.
  void update(const Scene& scene, double time);
  // Adds the live particles to `frame`: sprites, and debris pieces as box items.
  void appendTo(RenderFrame& frame) const;
  std::size_t liveParticles() const { return particles_.size(); }
  static constexpr std::size_t capacity() { return 6000; }

 private:
  struct Particle {
    glm::vec3 position{0.0f}, velocity{0.0f};
    float age = 0, life = 1;
    float size0 = 1, size1 = 1;
    Color c0, c1, c2;  // linear, at birth, 40 % of life and death
    float gravity = 0;  // metres per second squared, downward
    float drag = 0;     // 1/s
    float rotation = 0, spin = 0;
    float stretch = 0;  // streak length per unit of speed (seconds); 0 round
    bool additive = false;
    bool debris = false;
  };
  struct Emitter {
    Handle<ParticleSystem> system;
    ParticleEffect effect;
    float scale = 1;
    float owed = 0;  // particles due but not yet emitted
  };
  struct Trail {
    Handle<TrailRenderer> trail;
    std::deque<std::pair<double, glm::vec3>> history;  // game time, position; newest last
  };

  void start(const ParticleSystem& system, ParticleEffect effect);
  void burst(ParticleEffect effect, glm::vec3 at, glm::vec3 forward, float scale);
  void emit(ParticleEffect effect, glm::vec3 at, glm::vec3 forward, float scale, int count);
  void add(const Particle& p);
  float random(float lo, float hi);
  glm::vec3 randomDirection();

  std::vector<Particle> particles_;
  std::vector<Emitter> emitters_;
  std::vector<Trail> trails_;
  const Scene* scene_ = nullptr;
  std::size_t seenPlays_ = 0;
  double time_ = 0;
  std::minstd_rand rng_;
};

}  // namespace tri
