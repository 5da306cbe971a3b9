#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "combat/TargetScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Camera.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "platform/readymade/CameraMath.h"
#include "platform/readymade/Joystick.h"
#include "platform/readymade/Minimap.h"
#include "platform/readymade/OrbitCamera.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"

namespace tri {

namespace {

constexpr int kFinger = 9;          // a finger id no script or window touch uses at once
constexpr double kClickGap = 0.25;  // real seconds between two clicks
constexpr double kSameClickGap = 1.2;
constexpr float kStandRange = 18;     // metres: closer than this, in sight, the robot stops closing in
constexpr float kFireRange = 39;      // the guns pull toward enemies within 40
constexpr float kFireCone = 25;       // degrees between the aim and the enemy
constexpr float kTankBackOff = 8;     // metres: closer, the tank backs off (its shells need room)
constexpr float kFinishReach = 120;   // metres from the start within which a finish zone counts
constexpr int kMaxFlights = 4;        // take-offs per attempt
constexpr float kCruiseAltitude = 5;  // metres: clear of the ground, which would land the bird

bool shown(Scene& s, const std::string& path) {
  Ptr<GameObject> o = s.findPath(path);
  return o && o->activeInHierarchy();
}

std::string textAt(Scene& s, const std::string& path) {
  Ptr<GameObject> o = s.findPath(path);
  if (!o) return {};
  Ptr<Text> t = o->getComponent<Text>();
  return t ? t->text() : std::string();
}

// "3/5" on the counter label: destroyed and total.
std::pair<int, int> counter(Scene& s) {
  int done = 0, total = 0;
  if (std::sscanf(textAt(s, "Canvas/HUD/Counter").c_str(), "%d/%d", &done, &total) != 2) return {0, 0};
  return {done, total};
}

float headingTo(const Vector3& from, const Vector3& to) {
  return camera_math::heading(Vector3(to.x - from.x, 0, to.z - from.z), 0);
}

float flatDistance(const Vector3& a, const Vector3& b) { return glm::length(Vector3(a.x - b.x, 0, a.z - b.z)); }

// The world box of a box collider on an unrotated object.
struct Box {
  Vector3 min, max;
};
Box worldBox(const BoxCollider& c) {
  const Transform& t = c.transform();
  Vector3 scale = t.worldScale();
  Vector3 centre = t.position() + c.center * scale;
  Vector3 half = glm::abs(c.size * scale) * 0.5f;
  return {centre - half, centre + half};
}

}  // namespace

Autoplay::Autoplay(Engine& engine, std::uint64_t seed, AutoplayStyle style)
    : engine_(engine), random_(seed), style_(style) {
  if (style_.tank || style_.person) style_.fight = true;
  wanderPhase_[0] = random_.nextFloat() * 6.2831853f;
  wanderPhase_[1] = random_.nextFloat() * 6.2831853f;
}

float Autoplay::wander(double t) const {
  // Two slow waves of unrelated periods: a hand that drifts, not a jitter.
  const float a = std::sin(static_cast<float>(t) * 1.3f + wanderPhase_[0]);
  const float b = std::sin(static_cast<float>(t) * 3.1f + wanderPhase_[1]);
  return kPersonWander * (0.6f * a + 0.4f * b);
}

void Autoplay::attach() {
  engine_.addFrameStartHook([this] { step(); });
}

void Autoplay::step() {
  realTime_ += Time::realDeltaTime();
  if (finished_) {
    // Whatever loop runs the frames (the headless runner, the window) ends the run after this one.
    engine_.requestQuit();
    return;
  }
  Scene* s = engine_.scenes().current();
  if (!s) return;
  if (s->name() == "MBL")
    menu(*s);
  else if (s->name() == "Gameplay")
    gameplay(*s);
}

bool Autoplay::click(Scene& s, const std::string& path) {
  if (realTime_ < nextClickAt_) return false;
  auto it = clickedAt_.find(path);
  if (it != clickedAt_.end() && realTime_ < it->second + kSameClickGap) return false;
  // Not there yet (a panel still opening, covered by another): try again after the gap.
  nextClickAt_ = realTime_ + kClickGap;
  if (!UI::clickPath(s, path)) return false;
  clickedAt_[path] = realTime_;
  return true;
}

void Autoplay::stick(Scene& s, float h, float v) {
  std::string error;
  stickHeld_ = Joystick::driveFirst(s, h, v, false, error);
}

void Autoplay::releaseStick(Scene& s) {
  if (!stickHeld_) return;
  std::string error;
  Joystick::driveFirst(s, 0, 0, true, error);
  stickHeld_ = false;
}

void Autoplay::queueFinger(TouchPhase phase, glm::vec2 position) {
  Touch t;
  t.fingerId = kFinger;
  t.position = position;
  t.phase = phase;
  Input::queueTouch(t);
}

void Autoplay::liftFinger() {
  if (!fingerDown_) return;
  queueFinger(TouchPhase::Ended, finger_);
  fingerDown_ = false;
}

void Autoplay::turnCamera(Scene& s, float degrees) {
  Ptr<OrbitCamera> orbit = s.findFirst<OrbitCamera>();
  if (!orbit || !orbit->enabled() || std::abs(degrees) < 1.5f || orbit->xSpeed == 0) {
    liftFinger();
    return;
  }
  Ptr<GameObject> pad = s.findPath("Canvas/HUD/TouchPad");
  if (!pad || !pad->activeInHierarchy()) return;
  if (!fingerDown_) {
    std::optional<UIRect> rect = UI::screenRect(*pad);
    if (!rect) return;
    // A free spot of the pad: the controls lie on top of parts of it.
    for (glm::vec2 f :
         {glm::vec2(0.5f, 0.75f), glm::vec2(0.5f, 0.5f), glm::vec2(0.25f, 0.8f), glm::vec2(0.75f, 0.8f)}) {
      glm::vec2 p = rect->min + rect->size() * f;
      Ptr<GameObject> hit = UI::hitTest(s, p);
      if (hit && hit.get() == pad.get()) {
        fingerStart_ = finger_ = p;
        queueFinger(TouchPhase::Began, p);
        fingerDown_ = true;
        return;
      }
    }
    return;
  }
  float pixels = std::clamp(degrees / orbit->xSpeed, -160.0f, 160.0f);
  finger_.x += pixels;
  queueFinger(TouchPhase::Moved, finger_);
  // Lift before the finger wanders far off its spot; the next turn puts it down again.
  if (std::abs(finger_.x - fingerStart_.x) > 300) liftFinger();
}

bool Autoplay::inWater(Scene& s, const Vector3& point) const {
  constexpr float kMargin = 2.0f;
  for (BoxCollider* c : s.findAll<BoxCollider>()) {
    if (!c->isTrigger || c->gameObject().tag() != "Water" || !c->gameObject().activeInHierarchy()) continue;
    Box b = worldBox(*c);
    // Height counts too: the endless run's sea lies far below the missions it spans.
    if (point.y < b.min.y - kMargin || point.y > b.max.y + kMargin) continue;
    if (point.x > b.min.x - kMargin && point.x < b.max.x + kMargin && point.z > b.min.z - kMargin &&
        point.z < b.max.z + kMargin)
      return true;
  }
  return false;
}

void Autoplay::menu(Scene& s) {
  liftFinger();
  stickHeld_ = false;
  attempt_ = Attempt{};
  if (shown(s, "Canvas/RateUsDialog")) {
    click(s, "Canvas/RateUsDialog/Box/LaterButton");
  } else if (shown(s, "Canvas/ExitDialog")) {
    click(s, "Canvas/ExitDialog/Box/NoButton");
  } else if (shown(s, "Canvas/Levels")) {
    int highest = 0, count = 0;
    for (int m = 1;; ++m) {
      const std::string cell = "Canvas/Levels/Box/Grid/Mission" + std::to_string(m);
      if (!s.findPath(cell)) break;
      count = m;
      if (!shown(s, cell + "/Lock")) highest = m;
    }
    missionCount_ = count;
    if (highest > 0) click(s, "Canvas/Levels/Box/Grid/Mission" + std::to_string(highest) + "/Button");
  } else if (shown(s, "Canvas/Shop")) {
    // The robot on display must be one we own before selecting it.
    if (shown(s, "Canvas/Shop/Box/Locked"))
      click(s, "Canvas/Shop/Box/LeftButton");
    else
      click(s, "Canvas/Shop/Box/SelectButton");
  } else if (shown(s, "Canvas/MainMenu")) {
    click(s, "Canvas/MainMenu/Buttons/PlayButton");
  }
}

void Autoplay::report(Scene& s, const char* outcome) {
  auto [done, total] = counter(s);
  char line[160];
  std::snprintf(line, sizeof line, "autoplay: mission %d %s in %.2f s of game time, %d of %d enemies destroyed",
                attempt_.mission, outcome, attempt_.gameTime, done, total);
  Debug::log(line);
  attempt_.reported = true;
}

void Autoplay::gameplay(Scene& s) {
  // A handle reads null once its scene is gone; a reloaded scene may sit at the old one's address.
  if (!attempt_.sceneMark || attempt_.scene != &s) {
    liftFinger();
    stickHeld_ = false;
    attempt_ = Attempt{};
    seen_.clear();
    attempt_.scene = &s;
    if (s.rootObjects().empty()) return;
    attempt_.sceneMark = Handle<GameObject>(s.rootObjects().front());
  }
  if (attempt_.mission == 0) {
    int m = 0;
    if (std::sscanf(textAt(s, "Canvas/HUD/MissionLabel").c_str(), "MISSION %d", &m) == 1) attempt_.mission = m;
  }
  if (attempt_.mission != lastMission_) {
    lastMission_ = attempt_.mission;
    attempts_ = 0;
  }

  if (shown(s, "Canvas/GameCompleteDialog")) {
    releaseStick(s);
    liftFinger();
    if (!attempt_.reported) report(s, "won");
    attempts_ = 0;
    if (missionCount_ > 0 && attempt_.mission >= missionCount_) {
      finished_ = true;
      return;
    }
    click(s, "Canvas/GameCompleteDialog/NextButton");
    return;
  }
  if (shown(s, "Canvas/GameFailDialog")) {
    releaseStick(s);
    liftFinger();
    if (!attempt_.reported) {
      report(s, "lost");
      if (++attempts_ >= (style_.person ? kMaxPersonAttempts : kMaxAttempts)) {
        Debug::logError("autoplay: mission " + std::to_string(attempt_.mission) + " lost " + std::to_string(attempts_) +
                        " times; giving up");
        finished_ = gaveUp_ = true;
        return;
      }
    }
    click(s, "Canvas/GameFailDialog/RestartButton");
    return;
  }
  attempt_.gameTime += Time::deltaTime();
  if (shown(s, "Canvas/RevivePanel")) {
    releaseStick(s);
    liftFinger();
    if (!attempt_.reviveUsed) {
      if (click(s, "Canvas/RevivePanel/Box/ReviveButton")) attempt_.reviveUsed = true;
    } else {
      click(s, "Canvas/RevivePanel/Box/NoThanksButton");
    }
    return;
  }
  if (shown(s, "Canvas/PauseDialog")) {
    click(s, "Canvas/PauseDialog/Panel/ResumeButton");
    return;
  }
  if (shown(s, "Canvas/ObjectiveDialog")) {
    click(s, "Canvas/ObjectiveDialog/OkButton");
    return;
  }
  if (!shown(s, "Canvas/HUD/Controls")) {
    releaseStick(s);
    liftFinger();
    return;
  }
  drive(s);
}

void Autoplay::drive(Scene& s) {
  Ptr<GameObject> robot = s.findPath("Player/RoboPlayer");
  // Fighting every enemy: no finish zone counts.
  if (style_.fight) attempt_.finishLooked = true;
  if (!attempt_.finishLooked && robot && robot->activeInHierarchy()) {
    // A finish zone within reach of the start makes it a flight. Only the played mission's layout
    // is awake, beside the scene's own zones, so no other mission's finish is in view.
    attempt_.finishLooked = true;
    float nearest = kFinishReach;
    for (BoxCollider* c : s.findAll<BoxCollider>()) {
      if (!c->isTrigger || c->gameObject().tag() != "Finish") continue;
      Box b = worldBox(*c);
      float d = flatDistance(robot->transform().position(), (b.min + b.max) * 0.5f);
      if (d < nearest) {
        nearest = d;
        attempt_.finish = FinishBox{b.min, b.max};
      }
    }
  }
  Ptr<GameObject> bird = s.findPath("Player/BirdPlayer");
  Ptr<GameObject> tank = s.findPath("Player/TankPlayer");
  if (robot && robot->activeInHierarchy()) {
    // Landed on the way (a ground zone changes the bird back): take off again.
    if (attempt_.finish && attempt_.flights < kMaxFlights) {
      releaseStick(s);
      liftFinger();
      if (click(s, "Canvas/HUD/Controls/RobotPanel/BirdButton")) ++attempt_.flights;
      return;
    }
    if (style_.tank) {
      releaseStick(s);
      liftFinger();
      click(s, "Canvas/HUD/Controls/RobotPanel/TankButton");
      return;
    }
    fight(s, *robot, false);
  } else if (bird && bird->activeInHierarchy()) {
    liftFinger();
    fly(s, *bird);
  } else if (tank && tank->activeInHierarchy()) {
    liftFinger();
    fight(s, *tank, true);
  } else {
    // Changing form: the controls come back with the new form.
    releaseStick(s);
    liftFinger();
  }
}

void Autoplay::fight(Scene& s, GameObject& body, bool tank) {
  const Vector3 me = body.transform().position();
  const double now = attempt_.gameTime;
  Ptr<GameObject> eye = s.findPath(body.path() + "/Eye");
  const Vector3 from = eye ? eye->transform().position() : me + Vector3(0, 1.6f, 0);
  auto aimPointOf = [](Transform& enemy) {
    return enemy.childCount() > 0 ? enemy.getChild(0).position() : enemy.position();
  };
  auto sees = [&from](const Vector3& aim) {
    auto hit = Physics::raycast(from, aim - from, 50);
    return hit && hit->object().tag() == "Enemy";
  };
  // The person knows what is on screen: enemies in its sight and the minimap's markers.
  Ptr<Minimap> map = style_.person ? s.findFirst<Minimap>() : Ptr<Minimap>();
  Sight now_;
  now_.time = now;
  float best = std::numeric_limits<float>::max();
  for (TargetScript* t : s.findAll<TargetScript>()) {
    float d = flatDistance(me, t->transform().position());
    if (d >= best) continue;
    if (style_.person) {
      auto marker = t->getComponent<MinimapMarker>();
      const bool onMap = map && marker && map->shows(*marker);
      if (!onMap && !(d < 50 && sees(aimPointOf(t->transform())))) continue;
    }
    best = d;
    now_.known = true;
    now_.aim = aimPointOf(t->transform());
    now_.distance = d;
  }
  if (tank) {
    // The tank's barrel swings toward the last enemy in its guns' list that is in range and in
    // sight, whichever is nearest: face that one, or the shots go past the nearest.
    for (TargetScript* t : s.findAll<TargetScript>()) {
      const Vector3 at = aimPointOf(t->transform());
      const float d = glm::length(t->transform().position() - me);
      if (d < 40 && sees(at)) {
        now_.known = true;
        now_.aim = at;
        now_.distance = flatDistance(me, t->transform().position());
      }
    }
  }
  if (now_.known) now_.inSight = sees(now_.aim);
  // A person acts on what it saw a reaction time ago; the machine on this frame.
  Sight seen = now_;
  if (style_.person) {
    seen_.push_back(now_);
    while (seen_.size() > 1 && seen_[1].time <= now - kPersonReaction) seen_.pop_front();
    if (seen_.front().time > now - kPersonReaction) {
      releaseStick(s);
      liftFinger();
      return;
    }
    seen = seen_.front();
  }

  Ptr<Camera> cam = Camera::main(s);
  const float camHeading = cam ? camera_math::heading(cam->transform().forward(), 0) : 0;
  if (!seen.known) {
    if (style_.person) {
      // Nothing known: look around, walking on slowly; the enemies come looking too.
      if (!tank) turnCamera(s, 120 * Time::deltaTime());
      stick(s, tank ? 0.5f : 0.0f, tank ? 0.3f : 0.4f);
    } else {
      releaseStick(s);
      liftFinger();
    }
    return;
  }
  const Vector3 aim = seen.aim;
  best = seen.distance;
  float wanted = headingTo(me, aim);
  if (style_.person) wanted += wander(now);

  // The robot aims where the camera looks; the tank where its hull points.
  const float facing = tank ? camera_math::heading(body.transform().forward(), 0) : camHeading;
  const float off = camera_math::wrap180(wanted - facing);
  if (!tank) {
    // A hand turns the view at a few hundred degrees a second at most.
    const float most = style_.person ? 300 * Time::deltaTime() : 360.0f;
    turnCamera(s, std::clamp(off, -most, most));
  }
  const bool inSight = seen.inSight;

  // The machine presses every frame (the gun's own fire rate decides which of them shoot); the
  // person at most 8 times a second.
  const bool firing = inSight && best < kFireRange && std::abs(off) < kFireCone;
  const bool press = firing && (!style_.person || attempt_.lastPress < 0 || now - attempt_.lastPress >= kPersonPressGap);
  if (press) {
    UI::clickPath(s, tank ? "Canvas/HUD/Controls/TankPanel/FireButton" : "Canvas/HUD/Controls/RobotPanel/FireButton");
    attempt_.lastPress = now;
  }

  // Walking into a wall for a while: sidestep, the other way each time.
  if (attempt_.lastPlaceTime < 0 || now - attempt_.lastPlaceTime > 1.5) {
    if (attempt_.lastPlaceTime >= 0 && stickHeld_ && flatDistance(me, attempt_.lastPlace) < 1.0f &&
        now >= attempt_.sidestepUntil) {
      attempt_.sidestepUntil = now + 1.5;
      attempt_.sidestepSign = -attempt_.sidestepSign;
    }
    attempt_.lastPlace = me;
    attempt_.lastPlaceTime = now;
  }
  // Shooting without the enemies losing health: something is in the way of the barrels; step
  // aside.
  float healthLeft = 0;
  for (TargetScript* t : s.findAll<TargetScript>()) healthLeft += t->health;
  if (healthLeft < attempt_.healthLeft || attempt_.lastHit < 0) attempt_.lastHit = now;
  attempt_.healthLeft = healthLeft;
  if (firing && now - attempt_.lastHit > (tank ? 2.5 : 1.5) && now >= attempt_.sidestepUntil) {
    attempt_.sidestepUntil = now + 1.0;
    attempt_.sidestepSign = -attempt_.sidestepSign;
    attempt_.lastHit = now;
  }

  const bool stand = inSight && best < kStandRange;
  float way = wanted;
  if (now < attempt_.sidestepUntil) {
    way += 90 * attempt_.sidestepSign;
  } else if (stand && !tank) {
    // In a fight the robot keeps running across the enemies' aim, turning back after one to two
    // seconds (the run's seed decides): their bullets take a while to arrive.
    if (now >= attempt_.strafeUntil) {
      attempt_.strafeSign = -attempt_.strafeSign;
      attempt_.strafeUntil = now + 1.0 + random_.nextFloat();
    }
    way += 90 * attempt_.strafeSign;
  }
  // Around water: the first heading near the wanted one that keeps the next steps dry.
  // Already in it (the tank does not sink): any way out will do, straight on toward the enemy.
  bool found = inWater(s, me);
  for (float turn : {0.0f, 30.0f, -30.0f, 60.0f, -60.0f, 90.0f, -90.0f, 135.0f, -135.0f}) {
    float h = (way + turn) * math::kDegToRad;
    Vector3 dir(std::sin(h), 0, std::cos(h));
    if (found) break;
    if (!inWater(s, me + dir * 2.0f) && !inWater(s, me + dir * 4.0f)) {
      way += turn;
      found = true;
      break;
    }
  }
  if (!found) {
    releaseStick(s);
    return;
  }
  if (tank && best < kTankBackOff && std::abs(camera_math::wrap180(way - facing)) < 60) {
    // Point-blank the shells start inside the enemy and miss: back off to a range they cross.
    stick(s, 0, -1);
    return;
  }
  if (tank && now < attempt_.sidestepUntil) {
    // Stuck against something (an enemy parked at the bow, a wall), or shooting past: back off
    // at an angle, which changes the line of fire.
    stick(s, 0.5f * attempt_.sidestepSign, -1);
    return;
  }
  if (tank) {
    // Turn on the spot toward the way, easing off ahead of it (the hull keeps turning a little
    // after the stick is centred), and drive once roughly facing it.
    const float dt = Time::deltaTime();
    const float rate =
        attempt_.lastFacingTime >= 0 && dt > 0 ? camera_math::wrap180(facing - attempt_.lastFacing) / dt : 0;
    attempt_.lastFacing = facing;
    attempt_.lastFacingTime = now;
    const float turn = camera_math::wrap180(way - facing);
    const float ahead = turn - rate * 0.4f;
    const float h = std::abs(ahead) < 4 ? 0.0f : std::clamp(ahead / 40.0f, -1.0f, 1.0f);
    // A slight push while turning keeps it rolling forward: backing up reverses the steering.
    // Fast (a nitro volume's push) and far off the way: brake first, a wide turn at speed carries
    // it off the field.
    auto rigid = body.getComponent<Rigidbody>();
    const float speed = rigid ? glm::length(rigid->velocity()) : 0.0f;
    float v = stand || std::abs(turn) > 45 ? (h != 0 ? 0.2f : 0.0f) : 1.0f;
    if (speed > 8 && std::abs(turn) > 30) v = 0;
    if (h == 0 && v == 0)
      releaseStick(s);
    else
      stick(s, h, v);
    return;
  }
  const float rel = camera_math::wrap180(way - camHeading) * math::kDegToRad;
  stick(s, std::sin(rel), std::cos(rel));
}

void Autoplay::fly(Scene& s, GameObject& bird) {
  if (!attempt_.finish) {
    // No finish to fly to: back to the robot to fight.
    releaseStick(s);
    click(s, "Canvas/HUD/Controls/BirdPanel/RobotButton");
    return;
  }
  const Transform& t = bird.transform();
  const Vector3 me = t.position();
  // The nearest point well inside the finish box, at a height clear of the ground.
  const FinishBox& box = *attempt_.finish;
  const Vector3 lo = glm::min(box.min + 2.0f, (box.min + box.max) * 0.5f);
  const Vector3 hi = glm::max(box.max - 2.0f, (box.min + box.max) * 0.5f);
  const float altitude = std::clamp(kCruiseAltitude, lo.y, hi.y);
  const Vector3 goal(std::clamp(me.x, lo.x, hi.x), altitude, std::clamp(me.z, lo.z, hi.z));
  const float pitch = camera_math::wrap180(t.localEulerAngles().x);  // positive: nose down
  const float wantedPitch = std::clamp((me.y - altitude) * 3.0f, -30.0f, 30.0f);
  float v = 0;
  if (pitch > wantedPitch + 3)
    v = -1;
  else if (pitch < wantedPitch - 3)
    v = 1;
  const float turn = camera_math::wrap180(headingTo(me, goal) - camera_math::heading(t.forward(), 0));
  float h = 0;
  // Climb straight off the ground first: a turn there could scrape it and land the bird.
  if (me.y > 2.5f) h = turn > 6 ? 1.0f : (turn < -6 ? -1.0f : 0.0f);
  stick(s, h, v);
}

}  // namespace tri
