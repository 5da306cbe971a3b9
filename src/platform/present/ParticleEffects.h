#pragma once
// The particles a window draws, simulated from what the particle systems report: each play in the
// ParticleLog since the last update starts that system's effect at its object (a burst, and for a
// system that keeps playing an emitter that follows the object until it stops), and every TrailRenderer
// leaves a streak of where it was. Particles live in game time (they freeze while the game is paused)
// and stay after their system's object is gone, as smoke does. Every effect is a row of one table of
// presets (see presets() in the source), made of layers: particles with a colour curve (three keys over
// their life), a size curve (start to end), a velocity with gravity and drag; debris pieces are small
// boxes that tumble and cast shadows. One routine emits every layer. Plain data, no graphics: tests
// step it without a window.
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
  struct Range {
    float lo = 0, hi = 0;  // a value drawn evenly between the two
  };
  // One kind of particle an effect gives off. Where it starts: the system's position (or its
  // cluster's centre) plus `ahead` along the system's forward axis, a point of the box and `radius`
  // along the particle's own random direction. How it moves: `forward` along the system's forward
  // axis, `outward` along its own direction, a random velocity of the vel box, then `lift` on top.
  struct Layer {
    int burst = 0;   // particles when the system plays
    float rate = 0;  // particles per second of game time while it keeps playing
    int clusters = 1;  // the burst comes this many times, each round a centre (and hue) of its own
    glm::vec3 clusterMin{0.0f}, clusterMax{0.0f};  // metres from the system: where a cluster's centre lies
    float ahead = 0;                               // metres
    glm::vec3 boxMin{0.0f}, boxMax{0.0f};          // metres
    float radius = 0;                              // metres
    Range forward{}, outward{};                    // metres per second
    glm::vec3 velMin{0.0f}, velMax{0.0f};          // metres per second
    glm::vec3 lift{0.0f};                          // metres per second; never scaled
    float rise = -1;  // >= 0: the direction is turned upward, y = |y| * (1 - rise) + rise
    float gravity = 0;  // metres per second squared, downward (negative rises)
    float drag = 0;     // 1/s
    Range life{1, 1};   // seconds of game time
    Range size0{1, 1}, size1{1, 1};  // metres across at birth and at death, drawn together
    Color c0{}, c1{}, c2{};          // linear; at birth, 40 % of life and death
    float hueJitter = -1;  // >= 0: c1 and c2 are tinted by the cluster's random hue, c1's varied by this
    Range spin{};          // radians per second
    float stretch = 0;     // streak length per unit of speed (seconds); 0 round
    bool additive = false;
    bool debris = false;   // a small box that tumbles and casts a shadow instead of a sprite
    // What follows the system's scale (how large its object is drawn, 0.3 to 4).
    bool scaleSize = true, scalePlace = false, scaleSpeed = false;
  };
  struct Preset {
    ParticleEffect effect;
    std::vector<Layer> layers;
  };
  // The table row of `effect` (Auto: the smoke's).
  static const Preset& preset(ParticleEffect effect);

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
    Color c0, c1, c2;
    float gravity = 0, drag = 0;
    float rotation = 0, spin = 0;
    float stretch = 0;
    bool additive = false;
    bool debris = false;
  };
  struct Emitter {
    Handle<ParticleSystem> system;
    const Preset* preset = nullptr;
    float scale = 1;
    std::vector<float> owed;  // per layer: particles due but not yet emitted
  };
  struct Trail {
    Handle<TrailRenderer> trail;
    std::deque<std::pair<double, glm::vec3>> history;  // game time, position; newest last
  };

  void start(const ParticleSystem& system, ParticleEffect effect);
  void emit(const Layer& layer, glm::vec3 at, glm::vec3 forward, float scale, int count, float clusterHue = 0);
  void add(const Particle& p);
  float random(float lo, float hi);
  glm::vec3 randomDirection();
  glm::vec3 randomIn(glm::vec3 lo, glm::vec3 hi);

  std::vector<Particle> particles_;
  std::vector<Emitter> emitters_;
  std::vector<Trail> trails_;
  const Scene* scene_ = nullptr;
  std::size_t seenPlays_ = 0;
  double time_ = 0;
  std::minstd_rand rng_;
};

}  // namespace tri
