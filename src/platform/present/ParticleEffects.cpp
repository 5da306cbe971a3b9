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

// Particles per second of game time while a system keeps playing; 0 for the effects that are one burst.
float rateOf(ParticleEffect e) {
  switch (e) {
    case ParticleEffect::Fire:
      return 30;
    case ParticleEffect::Smoke:
      return 9;
    case ParticleEffect::Rocket:
      return 35;
    case ParticleEffect::Nitro:
      return 60;
    default:
      return 0;
  }
}

Color lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A hue on the colour wheel (0..1) at full saturation, as bright light.
Color hue(float h, float brightness) {
  glm::vec3 c = glm::clamp(glm::abs(glm::mod(h * 6.0f + glm::vec3(0, 4, 2), 6.0f) - 3.0f) - 1.0f, 0.0f, 1.0f);
  return {c.x * brightness, c.y * brightness, c.z * brightness, 1};
}

}  // namespace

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
    e.owed += rateOf(e.effect) * dt;
    int n = static_cast<int>(e.owed);
    e.owed -= static_cast<float>(n);
    if (n > 0) emit(e.effect, s->transform().position(), s->transform().forward(), e.scale, n);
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
  burst(effect, t.position(), t.forward(), scale);
  if (rateOf(effect) > 0) {
    Emitter e;
    e.system = Handle<ParticleSystem>(const_cast<ParticleSystem*>(&system));
    e.effect = effect;
    e.scale = scale;
    emitters_.push_back(std::move(e));
  }
}

void ParticleEffects::burst(ParticleEffect effect, glm::vec3 at, glm::vec3 fwd, float s) {
  Particle p;
  switch (effect) {
    case ParticleEffect::MuzzleFlash:
      p = {};
      p.position = at + fwd * 0.12f;
      p.velocity = fwd * 2.0f;
      p.life = 0.07f;
      p.size0 = 0.95f * s;
      p.size1 = 0.45f * s;
      p.c0 = {6, 4.5f, 2, 1};
      p.c1 = {4, 2, 0.5f, 0.9f};
      p.c2 = {1, 0.3f, 0, 0};
      p.additive = true;
      p.rotation = random(0, 6.28f);
      add(p);
      for (int i = 0; i < 5; ++i) {
        Particle k = p;
        k.velocity = fwd * random(10, 18) + randomDirection() * 3.0f;
        k.life = random(0.08f, 0.14f);
        k.size0 = k.size1 = 0.07f * s;
        k.stretch = 0.025f;
        add(k);
      }
      p = {};
      p.position = at + fwd * 0.3f;
      p.velocity = fwd * 1.5f + glm::vec3(0, 0.5f, 0);
      p.drag = 2;
      p.life = 0.5f;
      p.size0 = 0.25f * s;
      p.size1 = 0.9f * s;
      p.c0 = {0.5f, 0.5f, 0.5f, 0};
      p.c1 = {0.45f, 0.45f, 0.45f, 0.35f};
      p.c2 = {0.5f, 0.5f, 0.5f, 0};
      add(p);
      return;
    case ParticleEffect::Impact:
      p = {};
      p.position = at;
      p.life = 0.09f;
      p.size0 = 1.1f;
      p.size1 = 0.5f;
      p.c0 = {6, 5, 3, 1};
      p.c1 = {4, 2, 0.6f, 0.8f};
      p.c2 = {1, 0.3f, 0, 0};
      p.additive = true;
      add(p);
      for (int i = 0; i < 10; ++i) {
        Particle k = p;
        k.velocity = randomDirection() * random(3, 7) + glm::vec3(0, 2, 0);
        k.gravity = 9.81f;
        k.life = random(0.2f, 0.4f);
        k.size0 = k.size1 = 0.06f;
        k.stretch = 0.03f;
        k.c0 = {5, 3.5f, 1.5f, 1};
        k.c1 = {4, 1.5f, 0.3f, 1};
        k.c2 = {1, 0.2f, 0, 0};
        add(k);
      }
      for (int i = 0; i < 3; ++i) {
        Particle d{};
        d.position = at;
        d.velocity = randomDirection() * 0.8f + glm::vec3(0, 0.7f, 0);
        d.drag = 2;
        d.life = random(0.6f, 1.0f);
        d.size0 = 0.35f;
        d.size1 = 1.3f;
        d.c0 = {0.35f, 0.3f, 0.25f, 0};
        d.c1 = {0.3f, 0.27f, 0.22f, 0.45f};
        d.c2 = {0.3f, 0.28f, 0.25f, 0};
        d.rotation = random(0, 6.28f);
        d.spin = random(-1, 1);
        add(d);
      }
      return;
    case ParticleEffect::Explosion: {
      p = {};
      p.position = at;
      p.life = 0.16f;
      p.size0 = 7 * s;
      p.size1 = 4 * s;
      p.c0 = {8, 7, 5, 1};
      p.c1 = {6, 3.5f, 1, 0.8f};
      p.c2 = {2, 0.5f, 0, 0};
      p.additive = true;
      add(p);
      for (int i = 0; i < 16; ++i) {
        glm::vec3 d = randomDirection();
        d.y = std::abs(d.y) * 0.8f + 0.2f;
        Particle f{};
        f.position = at + d * 0.5f * s;
        f.velocity = d * random(2.5f, 5.5f) * s;
        f.drag = 3;
        f.gravity = -1.5f;
        f.life = random(0.5f, 0.9f);
        f.size0 = 1.4f * s;
        f.size1 = 3.0f * s;
        f.c0 = {6, 3.6f, 1.2f, 1};
        f.c1 = {3.5f, 1, 0.22f, 0.85f};
        f.c2 = {0.25f, 0.06f, 0.02f, 0};
        f.rotation = random(0, 6.28f);
        f.spin = random(-2, 2);
        f.additive = true;
        add(f);
      }
      for (int i = 0; i < 12; ++i) {
        Particle m{};
        m.position = at + randomDirection() * 0.6f * s;
        m.velocity = randomDirection() * 1.8f * s + glm::vec3(0, 2.2f, 0);
        m.drag = 1.2f;
        m.life = random(2.0f, 3.2f);
        m.size0 = 1.6f * s;
        m.size1 = 5.0f * s;
        m.c0 = {0.05f, 0.045f, 0.04f, 0};
        m.c1 = {0.06f, 0.055f, 0.05f, 0.75f};
        m.c2 = {0.12f, 0.12f, 0.12f, 0};
        m.rotation = random(0, 6.28f);
        m.spin = random(-0.6f, 0.6f);
        add(m);
      }
      for (int i = 0; i < 10; ++i) {
        Particle d{};
        d.debris = true;
        d.position = at + randomDirection() * 0.3f;
        glm::vec3 v = randomDirection();
        v.y = std::abs(v.y);
        d.velocity = v * random(5, 10) + glm::vec3(0, 4, 0);
        d.gravity = 9.81f;
        d.life = random(1.4f, 2.2f);
        d.size0 = d.size1 = random(0.15f, 0.35f) * s;
        d.c0 = d.c1 = d.c2 = {0.05f, 0.045f, 0.04f, 1};
        d.rotation = random(0, 6.28f);
        d.spin = random(-9, 9);
        add(d);
      }
      for (int i = 0; i < 20; ++i) {
        Particle k{};
        k.position = at;
        k.velocity = randomDirection() * random(6, 13) + glm::vec3(0, 3, 0);
        k.gravity = 9.81f;
        k.life = random(0.4f, 0.9f);
        k.size0 = k.size1 = 0.08f * s;
        k.stretch = 0.03f;
        k.c0 = {6, 4, 1.5f, 1};
        k.c1 = {4, 1.5f, 0.3f, 1};
        k.c2 = {1, 0.2f, 0, 0};
        k.additive = true;
        add(k);
      }
      return;
    }
    case ParticleEffect::Sparkle:
      for (int i = 0; i < 36; ++i) {
        Particle k{};
        k.position = at + glm::vec3(0, 0.5f, 0);
        k.velocity = randomDirection() * random(1.5f, 3.5f) + glm::vec3(0, 1.5f, 0);
        k.gravity = 1.5f;
        k.drag = 1;
        k.life = random(0.8f, 1.3f);
        k.size0 = 0.2f;
        k.size1 = 0.05f;
        k.c0 = {4, 3.4f, 1.6f, 1};
        k.c1 = {2.5f, 2.5f, 2.5f, 1};
        k.c2 = {1.5f, 1, 0.3f, 0};
        k.additive = true;
        add(k);
      }
      return;
    case ParticleEffect::Fireworks:
      for (int b = 0; b < 3; ++b) {
        glm::vec3 centre = at + glm::vec3(random(-4, 4), random(9, 14), random(-4, 4));
        float h = random(0, 1);
        for (int i = 0; i < 60; ++i) {
          Particle k{};
          k.position = centre;
          k.velocity = randomDirection() * random(7, 9);
          k.gravity = 2.5f;
          k.drag = 1.2f;
          k.life = random(1.2f, 1.8f);
          k.size0 = 0.35f;
          k.size1 = 0.12f;
          k.stretch = 0.04f;
          k.c0 = {5, 5, 5, 1};
          k.c1 = hue(h + random(-0.04f, 0.04f), 4);
          k.c2 = hue(h, 1);
          k.c2.a = 0;
          k.additive = true;
          add(k);
        }
      }
      return;
    default:
      emit(effect, at, fwd, s, 3);
      return;
  }
}

void ParticleEffects::emit(ParticleEffect effect, glm::vec3 at, glm::vec3 fwd, float s, int count) {
  for (int i = 0; i < count; ++i) {
    Particle p{};
    p.rotation = random(0, 6.28f);
    switch (effect) {
      case ParticleEffect::Fire:
        p.position = at + glm::vec3(random(-0.35f, 0.35f), random(-0.1f, 0.2f), random(-0.35f, 0.35f)) * s;
        p.velocity = glm::vec3(random(-0.3f, 0.3f), random(1.4f, 2.4f), random(-0.3f, 0.3f)) * s;
        p.life = random(0.5f, 0.9f);
        p.size0 = 0.9f * s;
        p.size1 = 0.25f * s;
        p.c0 = {4.5f, 2.2f, 0.6f, 0.9f};
        p.c1 = {2.6f, 0.75f, 0.15f, 0.7f};
        p.c2 = {0.3f, 0.05f, 0, 0};
        p.spin = random(-2, 2);
        p.additive = true;
        add(p);
        if (random(0, 1) < 0.2f) {
          Particle m{};
          m.position = at + glm::vec3(0, 0.8f * s, 0);
          m.velocity = glm::vec3(random(-0.3f, 0.3f), random(1.2f, 1.8f), random(-0.3f, 0.3f));
          m.life = random(1.6f, 2.4f);
          m.size0 = 0.8f * s;
          m.size1 = 2.6f * s;
          m.c0 = {0.05f, 0.045f, 0.04f, 0};
          m.c1 = {0.05f, 0.05f, 0.05f, 0.55f};
          m.c2 = {0.1f, 0.1f, 0.1f, 0};
          m.spin = random(-0.5f, 0.5f);
          add(m);
        }
        break;
      case ParticleEffect::Rocket:
        p.position = at;
        p.velocity = randomDirection() * 0.6f - glm::vec3(0, 1, 0);
        p.life = random(0.3f, 0.5f);
        p.size0 = 0.3f;
        p.size1 = 0.05f;
        p.c0 = {5, 3, 1, 1};
        p.c1 = {3, 1, 0.2f, 0.8f};
        p.c2 = {0.5f, 0.1f, 0, 0};
        p.additive = true;
        add(p);
        break;
      case ParticleEffect::Nitro:
        p.position = at;
        p.velocity = -fwd * random(5, 8) + randomDirection() * 0.6f;
        p.life = random(0.18f, 0.3f);
        p.size0 = 0.55f * s;
        p.size1 = 0.1f * s;
        p.c0 = {2, 2.6f, 5, 1};
        p.c1 = {0.5f, 0.9f, 4, 0.7f};
        p.c2 = {0.1f, 0.1f, 1, 0};
        p.additive = true;
        add(p);
        break;
      default:  // smoke
        p.position = at + randomDirection() * 0.2f * s;
        p.velocity = glm::vec3(random(-0.3f, 0.3f), random(0.8f, 1.4f), random(-0.3f, 0.3f));
        p.drag = 0.5f;
        p.life = random(1.5f, 2.5f);
        p.size0 = 0.6f * s;
        p.size1 = 2.2f * s;
        p.c0 = {0.2f, 0.2f, 0.2f, 0};
        p.c1 = {0.18f, 0.18f, 0.18f, 0.5f};
        p.c2 = {0.25f, 0.25f, 0.25f, 0};
        p.spin = random(-0.5f, 0.5f);
        add(p);
        break;
    }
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
