#include "platform/present/ParticleEffects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/present/ParticleLog.h"

namespace tri {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Color lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A hue on the colour wheel (0..1) at full saturation, unit brightness.
Color hue(float h) {
  glm::vec3 c = glm::clamp(glm::abs(glm::mod(h * 6.0f + glm::vec3(0, 4, 2), 6.0f) - 3.0f) - 1.0f, 0.0f, 1.0f);
  return {c.x, c.y, c.z, 1};
}

using V = glm::vec3;

// The effects. Each row is one layer of an effect: a kind of particle it gives off, how many, where
// they start, how they move and how they look over their life. Colours are linear light; values
// above 1 are light brighter than white (flashes, flames), which the additive sprites add up.
//
// Scale is how large the system's object is drawn (0.3 to 4): a big wreck burns with bigger flames.
// Which parts follow it is per layer, so a scaled explosion throws a bigger fireball without its
// sparks flying further.
const std::vector<ParticleEffects::Preset>& presets() {
  using L = ParticleEffects::Layer;
  static const std::vector<ParticleEffects::Preset> table = {
      {ParticleEffect::MuzzleFlash,
       {
           // The flash at the muzzle, gone in a few frames.
           L{.burst = 1, .ahead = 0.12f, .forward = {2, 2}, .life = {0.07f, 0.07f}, .size0 = {0.95f, 0.95f},
             .size1 = {0.45f, 0.45f}, .c0 = {6, 4.5f, 2, 1}, .c1 = {4, 2, 0.5f, 0.9f}, .c2 = {1, 0.3f, 0, 0},
             .additive = true},
           // Sparks thrown ahead of the shot.
           L{.burst = 5, .ahead = 0.12f, .forward = {10, 18}, .outward = {3, 3}, .life = {0.08f, 0.14f},
             .size0 = {0.07f, 0.07f}, .size1 = {0.07f, 0.07f}, .c0 = {6, 4.5f, 2, 1}, .c1 = {4, 2, 0.5f, 0.9f},
             .c2 = {1, 0.3f, 0, 0}, .stretch = 0.025f, .additive = true},
           // A puff of gun smoke that drifts up.
           L{.burst = 1, .ahead = 0.3f, .forward = {1.5f, 1.5f}, .lift = {0, 0.5f, 0}, .drag = 2,
             .life = {0.5f, 0.5f}, .size0 = {0.25f, 0.25f}, .size1 = {0.9f, 0.9f}, .c0 = {0.5f, 0.5f, 0.5f, 0},
             .c1 = {0.45f, 0.45f, 0.45f, 0.35f}, .c2 = {0.5f, 0.5f, 0.5f, 0}},
       }},
      {ParticleEffect::Impact,
       {
           L{.burst = 1, .life = {0.09f, 0.09f}, .size0 = {1.1f, 1.1f}, .size1 = {0.5f, 0.5f}, .c0 = {6, 5, 3, 1},
             .c1 = {4, 2, 0.6f, 0.8f}, .c2 = {1, 0.3f, 0, 0}, .additive = true, .scaleSize = false},
           // Sparks that fall.
           L{.burst = 10, .outward = {3, 7}, .lift = {0, 2, 0}, .gravity = 9.81f, .life = {0.2f, 0.4f},
             .size0 = {0.06f, 0.06f}, .size1 = {0.06f, 0.06f}, .c0 = {5, 3.5f, 1.5f, 1}, .c1 = {4, 1.5f, 0.3f, 1},
             .c2 = {1, 0.2f, 0, 0}, .stretch = 0.03f, .additive = true, .scaleSize = false},
           // Dust.
           L{.burst = 3, .outward = {0.8f, 0.8f}, .lift = {0, 0.7f, 0}, .drag = 2, .life = {0.6f, 1.0f},
             .size0 = {0.35f, 0.35f}, .size1 = {1.3f, 1.3f}, .c0 = {0.35f, 0.3f, 0.25f, 0},
             .c1 = {0.3f, 0.27f, 0.22f, 0.45f}, .c2 = {0.3f, 0.28f, 0.25f, 0}, .spin = {-1, 1},
             .scaleSize = false},
       }},
      {ParticleEffect::Explosion,
       {
           // The flash, then a fireball that billows up, then black smoke that outlives it, with
           // pieces and sparks thrown out.
           L{.burst = 1, .life = {0.16f, 0.16f}, .size0 = {7, 7}, .size1 = {4, 4}, .c0 = {8, 7, 5, 1},
             .c1 = {6, 3.5f, 1, 0.8f}, .c2 = {2, 0.5f, 0, 0}, .additive = true},
           L{.burst = 16, .radius = 0.5f, .outward = {2.5f, 5.5f}, .rise = 0.2f, .gravity = -1.5f, .drag = 3,
             .life = {0.5f, 0.9f}, .size0 = {1.4f, 1.4f}, .size1 = {3, 3}, .c0 = {6, 3.6f, 1.2f, 1},
             .c1 = {3.5f, 1, 0.22f, 0.85f}, .c2 = {0.25f, 0.06f, 0.02f, 0}, .spin = {-2, 2}, .additive = true,
             .scalePlace = true, .scaleSpeed = true},
           L{.burst = 12, .radius = 0.6f, .outward = {1.8f, 1.8f}, .lift = {0, 2.2f, 0}, .drag = 1.2f,
             .life = {2.0f, 3.2f}, .size0 = {1.6f, 1.6f}, .size1 = {5, 5}, .c0 = {0.05f, 0.045f, 0.04f, 0},
             .c1 = {0.06f, 0.055f, 0.05f, 0.75f}, .c2 = {0.12f, 0.12f, 0.12f, 0}, .spin = {-0.6f, 0.6f},
             .scalePlace = true, .scaleSpeed = true},
           L{.burst = 10, .radius = 0.3f, .outward = {5, 10}, .lift = {0, 4, 0}, .rise = 0, .gravity = 9.81f,
             .life = {1.4f, 2.2f}, .size0 = {0.15f, 0.35f}, .size1 = {0.15f, 0.35f},
             .c0 = {0.05f, 0.045f, 0.04f, 1}, .c1 = {0.05f, 0.045f, 0.04f, 1}, .c2 = {0.05f, 0.045f, 0.04f, 1},
             .spin = {-9, 9}, .debris = true},
           L{.burst = 20, .outward = {6, 13}, .lift = {0, 3, 0}, .gravity = 9.81f, .life = {0.4f, 0.9f},
             .size0 = {0.08f, 0.08f}, .size1 = {0.08f, 0.08f}, .c0 = {6, 4, 1.5f, 1}, .c1 = {4, 1.5f, 0.3f, 1},
             .c2 = {1, 0.2f, 0, 0}, .stretch = 0.03f, .additive = true},
       }},
      {ParticleEffect::Fire,
       {
           // Flames licking up from a patch the size of the object, and now and then a wisp of smoke.
           L{.burst = 3, .rate = 30, .boxMin = {-0.35f, -0.1f, -0.35f}, .boxMax = {0.35f, 0.2f, 0.35f},
             .velMin = {-0.3f, 1.4f, -0.3f}, .velMax = {0.3f, 2.4f, 0.3f}, .life = {0.5f, 0.9f},
             .size0 = {0.9f, 0.9f}, .size1 = {0.25f, 0.25f}, .c0 = {4.5f, 2.2f, 0.6f, 0.9f},
             .c1 = {2.6f, 0.75f, 0.15f, 0.7f}, .c2 = {0.3f, 0.05f, 0, 0}, .spin = {-2, 2}, .additive = true,
             .scalePlace = true, .scaleSpeed = true},
           L{.rate = 6, .boxMin = {0, 0.8f, 0}, .boxMax = {0, 0.8f, 0}, .velMin = {-0.3f, 1.2f, -0.3f},
             .velMax = {0.3f, 1.8f, 0.3f}, .life = {1.6f, 2.4f}, .size0 = {0.8f, 0.8f}, .size1 = {2.6f, 2.6f},
             .c0 = {0.05f, 0.045f, 0.04f, 0}, .c1 = {0.05f, 0.05f, 0.05f, 0.55f}, .c2 = {0.1f, 0.1f, 0.1f, 0},
             .spin = {-0.5f, 0.5f}, .scalePlace = true},
       }},
      {ParticleEffect::Smoke,
       {
           L{.burst = 3, .rate = 9, .radius = 0.2f, .velMin = {-0.3f, 0.8f, -0.3f}, .velMax = {0.3f, 1.4f, 0.3f},
             .drag = 0.5f, .life = {1.5f, 2.5f}, .size0 = {0.6f, 0.6f}, .size1 = {2.2f, 2.2f},
             .c0 = {0.2f, 0.2f, 0.2f, 0}, .c1 = {0.18f, 0.18f, 0.18f, 0.5f}, .c2 = {0.25f, 0.25f, 0.25f, 0},
             .spin = {-0.5f, 0.5f}, .scalePlace = true},
       }},
      {ParticleEffect::Sparkle,
       {
           L{.burst = 36, .boxMin = {0, 0.5f, 0}, .boxMax = {0, 0.5f, 0}, .outward = {1.5f, 3.5f},
             .lift = {0, 1.5f, 0}, .gravity = 1.5f, .drag = 1, .life = {0.8f, 1.3f}, .size0 = {0.2f, 0.2f},
             .size1 = {0.05f, 0.05f}, .c0 = {4, 3.4f, 1.6f, 1}, .c1 = {2.5f, 2.5f, 2.5f, 1},
             .c2 = {1.5f, 1, 0.3f, 0}, .additive = true, .scaleSize = false},
       }},
      {ParticleEffect::Fireworks,
       {
           // Three shells burst high above, each in a colour of its own that starts white hot.
           L{.burst = 60, .clusters = 3, .clusterMin = {-4, 9, -4}, .clusterMax = {4, 14, 4}, .outward = {7, 9},
             .gravity = 2.5f, .drag = 1.2f, .life = {1.2f, 1.8f}, .size0 = {0.35f, 0.35f},
             .size1 = {0.12f, 0.12f}, .c0 = {5, 5, 5, 1}, .c1 = {4, 4, 4, 1}, .c2 = {1, 1, 1, 0},
             .hueJitter = 0.04f, .stretch = 0.04f, .additive = true, .scaleSize = false},
       }},
      {ParticleEffect::Rocket,
       {
           L{.burst = 3, .rate = 35, .outward = {0.6f, 0.6f}, .lift = {0, -1, 0}, .life = {0.3f, 0.5f},
             .size0 = {0.3f, 0.3f}, .size1 = {0.05f, 0.05f}, .c0 = {5, 3, 1, 1}, .c1 = {3, 1, 0.2f, 0.8f},
             .c2 = {0.5f, 0.1f, 0, 0}, .additive = true, .scaleSize = false},
       }},
      {ParticleEffect::Nitro,
       {
           // The boost: a burst of cyan streaks shot out behind, then a steady jet while it lasts.
           // Covering rather than added light, so they stay cyan over bright sand and sky too.
           L{.burst = 24, .forward = {-12, -7}, .outward = {0.5f, 1.5f}, .life = {0.25f, 0.4f},
             .size0 = {0.3f, 0.3f}, .size1 = {0.08f, 0.08f}, .c0 = {0.3f, 0.95f, 1, 1},
             .c1 = {0.1f, 0.8f, 1, 0.85f}, .c2 = {0.04f, 0.5f, 1, 0}, .stretch = 0.06f},
           L{.rate = 60, .forward = {-8, -5}, .outward = {0.6f, 0.6f}, .life = {0.2f, 0.35f},
             .size0 = {0.55f, 0.55f}, .size1 = {0.15f, 0.15f}, .c0 = {0.3f, 0.95f, 1, 0.95f},
             .c1 = {0.1f, 0.8f, 1, 0.8f}, .c2 = {0.04f, 0.5f, 1, 0}, .stretch = 0.04f},
       }},
      {ParticleEffect::NitroGlow,
       {
           // The pad lights up under the vehicle: a soft glow over it and motes that rise off its face.
           L{.burst = 1, .boxMin = {0, 0.5f, 0}, .boxMax = {0, 0.5f, 0}, .life = {0.7f, 0.7f},
             .size0 = {3.5f, 3.5f}, .size1 = {5.5f, 5.5f}, .c0 = {0.15f, 0.8f, 1.1f, 0.8f},
             .c1 = {0.1f, 0.6f, 0.9f, 0.5f}, .c2 = {0.02f, 0.15f, 0.3f, 0}, .additive = true},
           L{.burst = 40, .boxMin = {-3, 0.1f, -5}, .boxMax = {3, 0.3f, 5}, .velMin = {-0.2f, 2, -0.2f},
             .velMax = {0.2f, 4.5f, 0.2f}, .drag = 1.5f, .life = {0.5f, 0.9f}, .size0 = {0.12f, 0.12f},
             .size1 = {0.04f, 0.04f}, .c0 = {0.4f, 2.0f, 2.8f, 1}, .c1 = {0.15f, 1.2f, 2.2f, 0.8f},
             .c2 = {0.02f, 0.25f, 0.8f, 0}, .stretch = 0.05f, .additive = true, .scalePlace = true},
       }},
  };
  return table;
}

}  // namespace

const ParticleEffects::Preset& ParticleEffects::preset(ParticleEffect effect) {
  for (const Preset& p : presets())
    if (p.effect == effect) return p;
  // Auto is resolved before anything plays; a system left at it shows smoke rather than nothing.
  return preset(ParticleEffect::Smoke);
}

ParticleEffect resolveEffect(const ParticleSystem& system) {
  if (system.effect != ParticleEffect::Auto) return system.effect;
  const GameObject& o = system.gameObject();
  std::string name = lower(o.name());
  std::string path = lower(o.path());
  auto has = [](const std::string& s, const char* w) { return s.find(w) != std::string::npos; };
  for (const std::string* s : {&name, &path}) {
    if (has(*s, "muzzle")) return ParticleEffect::MuzzleFlash;
    if (has(*s, "impact")) return ParticleEffect::Impact;
    if (has(*s, "rocket")) return ParticleEffect::Rocket;
    if (has(*s, "firework")) return ParticleEffect::Fireworks;
    if (has(*s, "sparkle") || has(*s, "spark")) return ParticleEffect::Sparkle;
    if (has(*s, "nitro")) return ParticleEffect::Nitro;
    if (has(*s, "smoke")) return ParticleEffect::Smoke;
    if (has(*s, "debris") || has(*s, "explo")) return ParticleEffect::Explosion;
    // A fire that keeps burning is a fire; one that flares once is the blast that lit it.
    if (has(*s, "fire")) return system.loop ? ParticleEffect::Fire : ParticleEffect::Explosion;
  }
  return system.loop ? ParticleEffect::Smoke : ParticleEffect::Impact;
}

ParticleEffects::ParticleEffects() : rng_(20261225u) {}

float ParticleEffects::random(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(rng_() - rng_.min()) / static_cast<float>(rng_.max() - rng_.min());
}

glm::vec3 ParticleEffects::randomDirection() {
  for (;;) {
    glm::vec3 v(random(-1, 1), random(-1, 1), random(-1, 1));
    float l = glm::dot(v, v);
    if (l > 1e-4f && l <= 1) return v / std::sqrt(l);
  }
}

glm::vec3 ParticleEffects::randomIn(glm::vec3 lo, glm::vec3 hi) {
  return {random(lo.x, hi.x), random(lo.y, hi.y), random(lo.z, hi.z)};
}

void ParticleEffects::add(const Particle& p) {
  // A full pool drops the oldest particle: a long fight never grows without bound.
  if (particles_.size() >= capacity()) particles_.erase(particles_.begin());
  particles_.push_back(p);
}

void ParticleEffects::update(const Scene& scene, double time) {
  if (&scene != scene_ || time < time_) {
    particles_.clear();
    emitters_.clear();
    trails_.clear();
    scene_ = &scene;
    time_ = time;
  }
  float dt = static_cast<float>(std::clamp(time - time_, 0.0, 0.1));
  time_ = time;

  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= p.gravity * dt;
    p.velocity *= std::exp(-p.drag * dt);
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
    // Debris stops on the ground instead of falling through it.
    if (p.debris && p.position.y < p.size0 * 0.5f) {
      p.position.y = p.size0 * 0.5f;
      p.velocity = glm::vec3(p.velocity.x * 0.5f, 0, p.velocity.z * 0.5f);
      p.spin *= 0.5f;
    }
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

  for (Emitter& e : emitters_) {
    ParticleSystem* s = e.system.get();
    if (!s || !s->isPlaying() || !s->isActiveAndEnabled()) {
      e.system.reset();
      continue;
    }
    const Preset& preset = *e.preset;
    for (std::size_t i = 0; i < preset.layers.size(); ++i) {
      e.owed[i] += preset.layers[i].rate * dt;
      int n = static_cast<int>(e.owed[i]);
      e.owed[i] -= static_cast<float>(n);
      if (n > 0) emit(preset.layers[i], s->transform().position(), s->transform().forward(), e.scale, n);
    }
  }
  std::erase_if(emitters_, [](const Emitter& e) { return !e.system; });

  std::size_t plays = ParticleLog::total();
  if (plays > seenPlays_) {
    std::vector<ParticleLogEntry> log = ParticleLog::entries();
    std::size_t fresh = std::min(plays - seenPlays_, log.size());
    for (std::size_t i = log.size() - fresh; i < log.size(); ++i) {
      Ptr<GameObject> o = scene.findPath(log[i].objectPath);
      if (!o) continue;
      if (Ptr<ParticleSystem> s = o->getComponent<ParticleSystem>()) start(*s, resolveEffect(*s));
    }
  }
  seenPlays_ = plays;

  std::vector<TrailRenderer*> live;
  scene.findAll(live);
  std::vector<Trail> kept;
  kept.reserve(live.size());
  for (TrailRenderer* r : live) {
    if (!r->enabled()) continue;
    auto old = std::find_if(trails_.begin(), trails_.end(), [&](const Trail& t) { return t.trail.get() == r; });
    Trail t;
    t.trail = Handle<TrailRenderer>(r);
    if (old != trails_.end()) t.history = std::move(old->history);
    kept.push_back(std::move(t));
  }
  for (Trail& t : kept) {
    TrailRenderer& r = *t.trail;
    glm::vec3 at = r.transform().position();
    if (t.history.empty() || time > t.history.back().first) t.history.emplace_back(time, at);
    else t.history.back().second = at;
    // Keep one point older than the window so the tail can be cut exactly at its end.
    while (t.history.size() > 2 && t.history[1].first < time - static_cast<double>(std::max(r.time, 0.0f)))
      t.history.pop_front();
  }
  trails_ = std::move(kept);
}

void ParticleEffects::start(const ParticleSystem& system, ParticleEffect effect) {
  const Transform& t = system.transform();
  glm::mat4 m = t.localToWorldMatrix();
  float scale = std::clamp((glm::length(glm::vec3(m[0])) + glm::length(glm::vec3(m[1])) + glm::length(glm::vec3(m[2]))) / 3.0f,
                           0.3f, 4.0f);
  const Preset& p = preset(effect);
  bool keepsEmitting = false;
  for (const Layer& layer : p.layers) {
    for (int c = 0; c < layer.clusters; ++c) {
      // Each cluster of a burst has its own centre and its own hue (a shell of fireworks).
      glm::vec3 centre = t.position() + randomIn(layer.clusterMin, layer.clusterMax);
      float h = random(0, 1);
      emit(layer, centre, t.forward(), scale, layer.burst, h);
    }
    keepsEmitting |= layer.rate > 0;
  }
  // A system played again while it still emits restarts its one emitter; a second one beside it
  // would double its rate with every replay.
  std::erase_if(emitters_, [&](const Emitter& e) { return e.system.get() == &system; });
  if (keepsEmitting) {
    Emitter e;
    e.system = Handle<ParticleSystem>(const_cast<ParticleSystem*>(&system));
    e.preset = &p;
    e.scale = scale;
    e.owed.assign(p.layers.size(), 0.0f);
    emitters_.push_back(std::move(e));
  }
}

void ParticleEffects::emit(const Layer& layer, glm::vec3 at, glm::vec3 fwd, float s, int count, float clusterHue) {
  const float place = layer.scalePlace ? s : 1.0f;
  const float speed = layer.scaleSpeed ? s : 1.0f;
  const float size = layer.scaleSize ? s : 1.0f;
  for (int i = 0; i < count; ++i) {
    glm::vec3 dir = randomDirection();
    if (layer.rise >= 0) dir.y = std::abs(dir.y) * (1 - layer.rise) + layer.rise;
    Particle p;
    p.position = at + (fwd * layer.ahead + randomIn(layer.boxMin, layer.boxMax) + dir * layer.radius) * place;
    p.velocity = (fwd * random(layer.forward.lo, layer.forward.hi) + dir * random(layer.outward.lo, layer.outward.hi) +
                  randomIn(layer.velMin, layer.velMax)) *
                     speed +
                 layer.lift;
    p.gravity = layer.gravity;
    p.drag = layer.drag;
    p.life = random(layer.life.lo, layer.life.hi);
    // One draw for both sizes, so a big piece stays big.
    float u = random(0, 1);
    p.size0 = (layer.size0.lo + (layer.size0.hi - layer.size0.lo) * u) * size;
    p.size1 = (layer.size1.lo + (layer.size1.hi - layer.size1.lo) * u) * size;
    p.c0 = layer.c0;
    p.c1 = layer.c1;
    p.c2 = layer.c2;
    if (layer.hueJitter >= 0) {
      p.c1 = times(p.c1, hue(clusterHue + random(-layer.hueJitter, layer.hueJitter)));
      p.c2 = times(p.c2, hue(clusterHue));
    }
    p.rotation = random(0, 6.28f);
    p.spin = random(layer.spin.lo, layer.spin.hi);
    p.stretch = layer.stretch;
    p.additive = layer.additive;
    p.debris = layer.debris;
    add(p);
  }
}
void ParticleEffects::appendTo(RenderFrame& frame) const {
  for (const Particle& p : particles_) {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    float size = p.size0 + (p.size1 - p.size0) * t;
    if (p.debris) {
      DrawItem d;
      glm::vec3 axis = glm::normalize(glm::vec3(std::sin(p.spin), 1.0f, std::cos(p.spin * 1.7f)));
      d.model = glm::translate(glm::mat4(1.0f), p.position) * glm::rotate(glm::mat4(1.0f), p.rotation, axis) *
                glm::scale(glm::mat4(1.0f), glm::vec3(size));
      d.shape = PrimitiveShape::Box;
      d.color = p.c0;
      d.roughness = 0.8f;
      transformBounds(d.model, glm::vec3(-0.5f), glm::vec3(0.5f), d.boundsMin, d.boundsMax);
      frame.items.push_back(std::move(d));
      continue;
    }
    Sprite s;
    s.position = p.position;
    s.size = size;
    s.rotation = p.rotation;
    s.color = t < 0.4f ? lerp(p.c0, p.c1, t / 0.4f) : lerp(p.c1, p.c2, (t - 0.4f) / 0.6f);
    s.additive = p.additive;
    if (p.stretch > 0) s.axis = p.velocity * p.stretch;
    frame.sprites.push_back(s);
  }
  for (const Trail& t : trails_) {
    const TrailRenderer* r = t.trail.get();
    if (!r || t.history.size() < 2) continue;
    glm::vec3 head = t.history.back().second;
    glm::vec3 tail = t.history.front().second;
    Sprite s;
    s.position = head;
    s.axis = head - tail;
    if (glm::length(s.axis) < 1e-3f) continue;
    s.size = r->width;
    glm::vec3 c = srgbToLinear(r->startColor);
    // Tracers are light: a touch brighter than their colour so they glow against the sky.
    s.color = {c.x * 3, c.y * 3, c.z * 3, r->startColor.a};
    s.additive = true;
    frame.sprites.push_back(s);
  }
}

}  // namespace tri
