/*
 * Turns changes in health, kills and explosions into marker, counter, edge, bar, sound and shake
 * effects. Each LateUpdate the three watch methods compare the scene with the values remembered
 * from the frame before and stamp the time of what changed; draw then derives the timed visuals
 * from the age of those stamps. Nothing has to be switched off by an event, since a fade reaches
 * zero on its own. The watchers must run before draw, so that a hit shows in the frame it is
 * noticed.
 */
#include "combat/HitFeedback.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "combat/ExplodingProjectile.h"
#include "combat/ExplosionController.h"
#include "combat/ScreenShake.h"
#include "combat/TargetScript.h"
#include "combat/TargetScriptPlayer.h"
#include "combat/gunHandlerScript.h"
#include "forms/ControlSwitchScript.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Camera.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "platform/readymade/ScreenArea.h"

namespace tri {

namespace {

constexpr float kShooterSearch = 4;    // metres around the player where the hitting bullet still is
constexpr float kBlastReach = 25;      // metres within which an explosion shakes the camera
constexpr float kTrailHold = 0.5f;     // seconds the lost health stays before it drains
constexpr float kTrailDrain = 60;      // health per second
constexpr float kPulseGrowth = 0.45f;  // the counter's size at the height of a pulse, over its own
const Color kGold{1, 0.82f, 0.2f, 1};
const Color kHurt{0.95f, 0.15f, 0.1f, 1};

// Falls in a straight line from 1 at the event to 0 at `length`: 0.1 seconds into a 0.4 second
// pulse gives 0.75. A length of zero or less gives 0, which turns that effect off without a
// division by zero.
float fade(double since, float length) {
  if (since < 0 || length <= 0 || since >= length) return 0;
  return 1 - static_cast<float>(since) / length;
}

Color mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void HitFeedback::describe(Describe<HitFeedback>& d) {
  d.field("player", &HitFeedback::player)
      .field("hitMarker", &HitFeedback::hitMarker)
      .field("counter", &HitFeedback::counter)
      .field("edges", &HitFeedback::edges)
      .field("healthBar", &HitFeedback::healthBar)
      .field("healthTrail", &HitFeedback::healthTrail)
      .field("hurtSound", &HitFeedback::hurtSound)
      .field("shake", &HitFeedback::shake)
      .field("markerTime", &HitFeedback::markerTime)
      .field("edgeTime", &HitFeedback::edgeTime)
      .field("pulseTime", &HitFeedback::pulseTime)
      .field("heavyHit", &HitFeedback::heavyHit);
}

void HitFeedback::Start() {
  // A player set in the scene wins; the search only fills an empty field.
  if (!player) player = scene().findFirst<ControlSwitchScript>();
  if (Text* c = counter.get()) {
    // The resting size and colours are kept because draw computes each frame's look from them.
    // Working from the current values would let one pulse build on another.
    counterSize_ = c->fontSize();
    counterColor_ = c->color;
  }
  if (Image* bar = healthBar.get()) {
    barColor_ = bar->color;
    // The bar's slider defines full health for the trail and the heavy-hit threshold; without a
    // slider both values keep their default of 100.
    if (auto slider = bar->getComponent<Slider>()) healthMax_ = trailHealth_ = slider->maxValue();
  }
  // Starting from the present count keeps earlier kills from setting off a pulse.
  kills_ = GameplayScriptNew::chkpoint;
}

float HitFeedback::edgeAlpha(int edge) const {
  if (edge < 0 || edge > 3) return 0;
  // The strongest edge has weight 1 and so starts at 0.75. With an edgeTime of 0.7 it is down to
  // 0.375 after 0.35 seconds.
  return 0.75f * edgeWeight_[edge] * fade(Time::timeAsDouble() - playerHitAt_, edgeTime);
}

void HitFeedback::watchEnemies(double now) {
  scene().findAll(seen_);
  // Forget the removed ones (before a new enemy can stand where one was); start watching the new
  // ones at their present health. Sorted by address, so a thousand enemies cost a search each.
  std::erase_if(enemies_, [](const Watched& w) { return !w.health; });
  const auto byKey = [](const Watched& w, const TargetScript* t) { return w.key < t; };
  // Only the first `known` entries are sorted. New enemies are appended behind them, so the search
  // must stop at this count until the sort below.
  const std::size_t known = enemies_.size();
  for (TargetScript* t : seen_) {
    // Taken anew on each pass because push_back may move the vector's storage and invalidate older
    // iterators.
    auto end = enemies_.begin() + static_cast<std::ptrdiff_t>(known);
    auto it = std::lower_bound(enemies_.begin(), end, static_cast<const TargetScript*>(t), byKey);
    if (it == end || it->key != t) {
      // A newly seen enemy only has its health recorded; a marker needs a drop in a later frame.
      enemies_.push_back({t, Handle<TargetScript>(t), t->health});
      continue;
    }
    if (t->health < it->last) enemyHitAt_ = now;
    it->last = t->health;
  }
  if (enemies_.size() != known)
    std::sort(enemies_.begin(), enemies_.end(), [](const Watched& a, const Watched& b) { return a.key < b.key; });
  // A falling count, as after a reset, is taken over below without a pulse.
  if (GameplayScriptNew::chkpoint > kills_) killAt_ = now;
  kills_ = GameplayScriptNew::chkpoint;
}

// Returns a unit vector on the ground plane, x to the camera's right and y ahead. It falls back to
// straight ahead (0, 1) if no source or camera is found, or if the camera looks nearly straight up
// or down and leaves no horizontal heading.
glm::vec2 HitFeedback::shooterDirection(const GameObject& form) const {
  const Vector3 me = form.transform().position();
  // The bullet that hit is still in the scene this frame (removals wait for the frame's end): it
  // came from the shooter's side. Else the nearest enemy is the best guess.
  Vector3 toward(0, 0, 0);
  float best = kShooterSearch;
  for (ExplodingProjectile* b : scene().findAll<ExplodingProjectile>()) {
    // Flagged bullets come from the player's own forms and say nothing about who shot him.
    if (b->isRobo || b->isBird || b->isTank) continue;
    const float d = glm::length(b->transform().position() - me);
    if (d >= best) continue;
    // The closest moving bullet wins. Its velocity reversed points back the way it came; a bullet
    // at rest has no such direction and is passed over.
    if (auto body = b->getComponent<Rigidbody>(); body && glm::length(body->velocity()) > 1e-3f) {
      best = d;
      toward = -body->velocity();
    }
  }
  if (glm::length(toward) < 1e-6f) {
    float nearest = std::numeric_limits<float>::max();
    for (TargetScript* t : scene().findAll<TargetScript>()) {
      const Vector3 to = t->transform().position() - me;
      if (glm::length(to) < nearest) {
        nearest = glm::length(to);
        toward = to;
      }
    }
  }
  auto cam = Camera::main(scene());
  if (!cam || glm::length(toward) < 1e-6f) return {0, 1};
  const Transform& view = cam->transform();
  Vector3 right = view.right(), ahead = view.forward();
  right.y = ahead.y = 0;
  if (glm::length(right) < 1e-4f || glm::length(ahead) < 1e-4f) return {0, 1};
  // The flattened axes drop the height of the source. With right along x and ahead along z, a
  // source at (3, 5, 4) from the player gives (3, 4), normalized to (0.6, 0.8).
  glm::vec2 d(glm::dot(toward, glm::normalize(right)), glm::dot(toward, glm::normalize(ahead)));
  return glm::length(d) > 1e-6f ? glm::normalize(d) : glm::vec2(0, 1);
}

void HitFeedback::watchPlayer(double now) {
  ControlSwitchScript* p = player.get();
  GameObject* form = p ? p->PlayerActive.get() : nullptr;
  TargetScriptPlayer* health = form ? form->getComponent<TargetScriptPlayer>().get() : nullptr;
  if (!health) return;
  if (form != form_.get()) {
    // A new form brings its own health: no hit in the change itself.
    form_ = Handle<GameObject>(form);
    formHealth_ = health->health;
    // The trail may not start below the new form's health, or the next hit would have no segment
    // to show.
    trailHealth_ = std::max(trailHealth_, formHealth_);
    return;
  }
  // Must be read before formHealth_ is renewed. A drop from 100 to 80 gives 20, and a trail at 100
  // equals 80 + 20, so a new segment begins and its hold starts. A further drop to 70 while the
  // trail is still at 100 leaves that start time alone.
  const float lost = formHealth_ - health->health;
  formHealth_ = health->health;
  if (health->health > trailHealth_) trailHealth_ = health->health;  // revived or healed
  if (lost <= 0) return;
  // The drain waits after the hit that opened the segment, not after each further one: under
  // steady fire the lost health would otherwise never drain.
  if (trailHealth_ <= formHealth_ + lost + 1e-3f) trailSince_ = now;
  playerHitAt_ = now;
  hitDirection_ = shooterDirection(*form);
  const glm::vec2 d = hitDirection_;
  // Splits the direction over left, right, top and bottom, then scales so that the strongest is 1.
  // A direction of (0.6, 0.8) gives right 0.75 and top 1, with the other two at 0.
  edgeWeight_[0] = std::max(0.0f, -d.x);
  edgeWeight_[1] = std::max(0.0f, d.x);
  edgeWeight_[2] = std::max(0.0f, d.y);
  edgeWeight_[3] = std::max(0.0f, -d.y);
  const float strongest = *std::max_element(edgeWeight_, edgeWeight_ + 4);
  for (float& w : edgeWeight_) w = strongest > 0 ? w / strongest : 0;
  if (AudioSource* a = hurtSound.get()) a->play();
  // With the defaults a loss of 10 out of 100 is the least that shakes. The strength grows with
  // the loss: 20 of 100 gives 0.12 + 0.5 * 0.2 = 0.22.
  if (ScreenShake* s = shake.get(); s && healthMax_ > 0 && lost >= heavyHit * healthMax_)
    s->shake(0.12f + 0.5f * std::min(1.0f, lost / healthMax_));
}

void HitFeedback::watchExplosions() {
  // Drops effects that no longer exist, so the list does not grow with every past explosion.
  std::erase_if(blasts_, [](const Handle<GameObject>& h) { return !h; });
  ControlSwitchScript* p = player.get();
  GameObject* form = p ? p->PlayerActive.get() : nullptr;
  scene().findAll(explosions_);
  for (ExplosionController* e : explosions_) {
    GameObject* fx = e->particle.get();
    if (!fx || !fx->activeInHierarchy()) continue;
    if (std::any_of(blasts_.begin(), blasts_.end(), [fx](const Handle<GameObject>& h) { return h.get() == fx; }))
      continue;
    // Remembered before the distance is checked: a blast that was too far away must not shake the
    // camera later, when the player walks up to its effect.
    blasts_.push_back(Handle<GameObject>(fx));
    if (!form || !shake) continue;
    const float d = glm::length(fx->transform().position() - form->transform().position());
    // Fades with distance: 0.4 at 10 metres, close to 0.1 just inside the 25 metre reach, nothing
    // beyond.
    if (d < kBlastReach) shake->shake(0.5f * (1 - d / kBlastReach) + 0.1f);
  }
}

void HitFeedback::draw(double now) {
  // Hit marker on the crosshair of the form in play.
  if (RectLayout* marker = hitMarker.get()) {
    const bool on = fade(now - enemyHitAt_, markerTime) > 0;
    auto graphic = marker->getComponent<Graphic>();
    bool placed = false;
    ControlSwitchScript* p = player.get();
    GameObject* form = p ? p->PlayerActive.get() : nullptr;
    auto cam = Camera::main(scene());
    if (on && form && cam) {
      Ptr<gunHandlerScript> gun;
      // Each gun found replaces the one before, so the last in the list supplies the crosshair.
      for (gunHandlerScript* g : form->getComponentsInChildren<gunHandlerScript>()) gun = Ptr<gunHandlerScript>(g);
      const glm::vec2 screen = Input::screenSize();
      if (gun && gun->crossHare && screen.x > 0 && screen.y > 0) {
        const Vector3 at = gun->crossHare->transform().position();
        const glm::vec4 clip = cam->projection(screen.x / screen.y) * cam->view() * glm::vec4(at, 1);
        // A point behind the camera has a w of zero or less; dividing by it would fail or mirror
        // the point onto the screen.
        if (clip.w > 1e-3f) {
          const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
          // Maps -1..1 to pixels: 0.5 on a screen 1920 wide gives 1.5 * 0.5 * 1920 = 1440.
          const glm::vec2 px((ndc.x + 1) * 0.5f * screen.x, (ndc.y + 1) * 0.5f * screen.y);
          const float scale = screen_area::canvasScale(marker->gameObject());
          // Both anchors go to the corner at zero so that the offset is the whole position. Pixels
          // are divided by the canvas scale to become layout units: 1440 at a scale of 1.5 is 960.
          marker->anchorMin = marker->anchorMax = Vector3(0, 0, 0);
          marker->anchorOffset = Vector3(px / (scale > 0 ? scale : 1.0f), 0);
          placed = true;
        }
      }
    }
    // The marker stays hidden if the crosshair could not be projected, rather than flashing at its
    // last place.
    if (graphic) graphic->setEnabled(on && placed);
  }
  // Counter pulse on a kill.
  if (Text* c = counter.get()) {
    const float k = fade(now - killAt_, pulseTime);
    // A resting size of 20 jumps to 29 at the kill and shrinks back as k falls to 0.
    c->setFontSize(static_cast<int>(std::lround(counterSize_ * (1 + kPulseGrowth * k))));
    c->color = mix(counterColor_, kGold, k);
  }
  // Red edges toward the shooter.
  for (std::size_t i = 0; i < edges.size() && i < 4; ++i)
    if (Image* e = edges[i].get()) {
      const float a = edgeAlpha(static_cast<int>(i));
      e->setEnabled(a > 0.01f);
      e->color.a = a;
    }
  // The bar flashes, and the health just lost drains after a moment.
  if (Image* bar = healthBar.get()) bar->color = mix(barColor_, kHurt, fade(now - playerHitAt_, 0.3f));
  // After the half-second hold the trail loses 60 health per second, so 20 lost points drain in a
  // third of a second. The maximum stops it at the present health.
  if (now - trailSince_ > kTrailHold) trailHealth_ = std::max(formHealth_, trailHealth_ - kTrailDrain * Time::deltaTime());
  if (RectLayout* trail = healthTrail.get()) {
    const float lo = healthMax_ > 0 ? std::clamp(formHealth_ / healthMax_, 0.0f, 1.0f) : 0;
    const float hi = healthMax_ > 0 ? std::clamp(trailHealth_ / healthMax_, 0.0f, 1.0f) : 0;
    // The trail stretches between the two fractions: health 70 and trail 100 out of 100 span 0.7
    // to 1. Once they meet, the graphic is switched off.
    trail->anchorMin.x = lo;
    trail->anchorMax.x = std::max(lo, hi);
    if (auto g = trail->getComponent<Graphic>()) g->setEnabled(hi > lo + 1e-3f);
  }
}

void HitFeedback::LateUpdate() {
  const double now = Time::timeAsDouble();
  watchEnemies(now);
  watchPlayer(now);
  watchExplosions();
  draw(now);
}

}  // namespace tri
