/*
 * Plays an AnimatorController's states on an object. Update binds the controller, moves the clip
 * time on while firing the events passed, poses the parts, then looks for one transition to take.
 * The runtime state is a state index, an unwrapped time in that state and one value per parameter;
 * restart resets all three and bumps epoch_. Events run arbitrary behaviour code that may restart
 * or disable the animator, so the epoch is compared after each one and a change ends the frame's
 * work. Getters bind lazily, which is why bind and restart are const.
 */
#include "platform/present/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace tri {

namespace {
// A huge frame over a tiny looping clip would otherwise fire its events thousands of times at once.
constexpr long kMaxLoopsPerFrame = 64;

// An int argument widens to a float operation; a float is not accepted where an int is wanted.
bool argFits(ArgKind wanted, ArgKind given) {
  return wanted == given || (wanted == ArgKind::Float && given == ArgKind::Int);
}

// Index of the last key at or before `t`; keys are sorted by time and not empty.
std::size_t keyBefore(const std::vector<AnimatorController::Key>& keys, double t) {
  // Also gives 0 when `t` lies before the first key, so the samplers test for that case
  // themselves.
  std::size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
  return i;
}

float fractionBetween(const AnimatorController::Key& a, const AnimatorController::Key& b, double t) {
  double span = b.time - a.time;
  // Keys without a positive span count as fully passed, which avoids a division by zero. Otherwise
  // keys at 1 and 3 with t = 1.5 give 0.25.
  if (!(span > 0)) return 1;
  return static_cast<float>(std::clamp((t - a.time) / span, 0.0, 1.0));
}

Vector3 sampleVector(const std::vector<AnimatorController::Key>& keys, double t) {
  std::size_t i = keyBefore(keys, t);
  // Outside the keys the nearest one holds: the first value before the first key, the last value
  // after the last.
  if (i + 1 >= keys.size() || t <= keys[i].time) return keys[i].value;
  return glm::mix(keys[i].value, keys[i + 1].value, fractionBetween(keys[i], keys[i + 1], t));
}

Quaternion sampleRotation(const std::vector<AnimatorController::Key>& keys, double t) {
  std::size_t i = keyBefore(keys, t);
  // Uses turn, the quaternion that parse computed from the key's Euler angles, so the blend
  // follows the rotation and not the three angles.
  if (i + 1 >= keys.size() || t <= keys[i].time) return keys[i].turn;
  return glm::slerp(keys[i].turn, keys[i + 1].turn, fractionBetween(keys[i], keys[i + 1], t));
}
}  // namespace

void Animator::describe(Describe<Animator>& d) {
  d.field("controller", &Animator::controller).validate(&Animator::validateEvents);
}

// Each event needs at least one behaviour on this object with the operation and a fitting
// argument; others may lack it. The first event without one sets the error and ends the check.
bool Animator::validateEvents(std::string& error) {
  if (!controller) return true;
  for (const auto& st : controller->states()) {
    for (const auto& e : st.events) {
      bool handled = false;
      for (Behaviour* b : gameObject().getComponents<Behaviour>()) {
        const CallInfo* call = b->typeInfo().call(e.operation);
        if (call && argFits(call->arg, e.arg.kind)) handled = true;
      }
      if (!handled) {
        error = "field 'controller': " + controller->name() + ": state '" + st.name + "' has an event calling '" +
                e.operation + "', which no behaviour of object '" + gameObject().path() +
                "' has (with that argument); add the component or fix the event";
        return false;
      }
    }
  }
  return true;
}

void Animator::pose() const {
  const auto& st = bound_->states()[state_];
  if (st.tracks.empty()) return;
  double t = stateTime_;
  // stateTime_ is never wrapped itself, as loop counting needs the total. With length 2, a time of
  // 5 samples at 1 when looping and is clamped to 2, the final pose, when not.
  if (st.loop) t = std::fmod(t, static_cast<double>(st.length));
  t = std::clamp(t, 0.0, static_cast<double>(st.length));
  // A part this object does not have is passed over: one clip serves models with more or fewer parts
  // (and the bare test rigs). An event or a script may have removed, added or renamed a part since the
  // last look-up, which the hierarchy's version tells.
  const Transform& self = transform();
  // The state index alone is not enough: after a controller swap the same index can mean other
  // tracks, and the epoch catches that. parts_ runs parallel to st.tracks, so both are indexed by
  // i below.
  if (partsState_ != state_ || partsEpoch_ != epoch_ || partsVersion_ != self.hierarchyVersion()) {
    parts_.clear();
    for (const auto& tr : st.tracks) parts_.push_back(self.find(tr.path));
    partsState_ = state_;
    partsEpoch_ = epoch_;
    partsVersion_ = self.hierarchyVersion();
  }
  for (std::size_t i = 0; i < st.tracks.size(); ++i) {
    const auto& tr = st.tracks[i];
    Transform* part = parts_[i];
    if (!part) continue;
    if (!tr.position.empty()) part->setLocalPosition(sampleVector(tr.position, t));
    if (!tr.rotation.empty()) part->setLocalRotation(sampleRotation(tr.rotation, t));
    if (!tr.scale.empty()) part->setLocalScale(sampleVector(tr.scale, t));
  }
}

bool Animator::bind() const {
  if (!controller) {
    bound_ = nullptr;
    state_ = -1;
    return false;
  }
  // Assigning another controller at run time takes effect here, at the next call that binds, and
  // drops the old state and parameter values.
  if (bound_ != controller.get()) restart();
  return true;
}

void Animator::restart() const {
  bound_ = controller.get();
  // Sized to the parameter list, so an index from parameterIndex or from a condition is valid in
  // values_.
  values_.assign(bound_->parameters().size(), 0);
  for (std::size_t i = 0; i < values_.size(); ++i) values_[i] = bound_->parameters()[i].defaultValue ? 1 : 0;
  state_ = bound_->defaultState();
  stateTime_ = 0;
  enteredFresh_ = true;
  // Tells a running fire that the state it was called for is gone, and makes pose look its parts
  // up again.
  ++epoch_;
}

void Animator::OnEnable() {
  if (!controller) return;
  // Restarts even when the controller is already bound, where bind alone would carry on from the
  // old state.
  restart();
  // The first frame drawn after showing the object already holds the clip's opening pose.
  pose();
}

// Returns the index into values_, or -1 after logging why. Binding comes first, so a parameter set
// before the first Update is not wiped by a later bind to the same controller.
int Animator::findParameter(std::string_view name, AnimatorController::ParamType type, const char* what) const {
  if (!bind()) {
    Debug::logError("animator: object '" + gameObject().path() + "': " + what + "('" + std::string(name) +
                    "') on an animator without a controller; set 'controller'");
    return -1;
  }
  int i = bound_->parameterIndex(name);
  if (i < 0) {
    Debug::logError("animator: object '" + gameObject().path() + "': " + what + ": controller " + bound_->name() +
                    " has no parameter '" + std::string(name) + "'");
    return -1;
  }
  if (bound_->parameters()[i].type != type) {
    bool isTrigger = bound_->parameters()[i].type == AnimatorController::ParamType::Trigger;
    Debug::logError("animator: object '" + gameObject().path() + "': " + what + ": parameter '" + std::string(name) +
                    "' of " + bound_->name() + " is a " + (isTrigger ? "trigger" : "bool"));
    return -1;
  }
  return i;
}

void Animator::setBool(std::string_view name, bool value) {
  int i = findParameter(name, AnimatorController::ParamType::Bool, "setBool");
  if (i >= 0) values_[i] = value ? 1 : 0;
}

bool Animator::getBool(std::string_view name) const {
  int i = findParameter(name, AnimatorController::ParamType::Bool, "getBool");
  return i >= 0 && values_[i];
}

void Animator::setTrigger(std::string_view name) {
  int i = findParameter(name, AnimatorController::ParamType::Trigger, "setTrigger");
  if (i >= 0) values_[i] = 1;
}

void Animator::resetTrigger(std::string_view name) {
  int i = findParameter(name, AnimatorController::ParamType::Trigger, "resetTrigger");
  if (i >= 0) values_[i] = 0;
}

std::string Animator::currentStateName() const {
  if (!bind()) return {};
  return bound_->states()[state_].name;
}

bool Animator::isInState(std::string_view name) const { return bind() && bound_->states()[state_].name == name; }

float Animator::normalizedTime() const {
  if (!bind()) return 0;
  const auto& st = bound_->states()[state_];
  // parse refuses lengths under 0.001, so the division holds. With length 2, a time of 5 gives 2.5
  // when looping and 1 when not.
  double n = stateTime_ / st.length;
  return static_cast<float>(st.loop ? n : std::min(n, 1.0));
}

// Returns false when the caller must stop working on this frame. An operation nobody has is logged
// once per name and returns true, so the remaining events still fire.
bool Animator::fire(const AnimatorController::State& state, const AnimatorController::Event& e) {
  std::uint64_t epoch = epoch_;
  // Handles, not pointers: an event may add or remove components of this object.
  std::vector<Handle<Behaviour>> receivers;
  for (Behaviour* b : gameObject().getComponents<Behaviour>())
    if (b->typeInfo().call(e.operation)) receivers.emplace_back(b);
  if (receivers.empty()) {
    if (std::find(reportedMissing_.begin(), reportedMissing_.end(), e.operation) == reportedMissing_.end()) {
      reportedMissing_.push_back(e.operation);
      Debug::logError("animator: object '" + gameObject().path() + "': event '" + e.operation + "' of state '" +
                      state.name + "' (" + bound_->name() + "): no behaviour of this object has that operation");
    }
    return true;
  }
  for (const auto& h : receivers) {
    Behaviour* b = h.get();
    if (!b) continue;
    Scene::guarded(*b, "animation event", [&] {
      std::string error;
      if (!invokeOperation(*b, e.operation, e.arg, &error))
        Debug::logError("animator: object '" + gameObject().path() + "': event '" + e.operation + "': " + error);
    });
  }
  // Every receiver hears the event, but if one of them deactivated or restarted us (hidden and shown
  // again), the rest of this frame belongs to a state that no longer runs.
  return epoch == epoch_ && isActiveAndEnabled() && bound_ == controller.get();
}

// Hands back the interval covered, as exitReached needs it after the events have run. False means
// an event ended this frame for the state.
bool Animator::advanceAndFire(double dt, double& prev, double& cur, bool& first) {
  const auto& st = bound_->states()[state_];
  prev = stateTime_;
  cur = prev + dt;
  first = enteredFresh_;
  // Stored before any event fires: a receiver reads the new time, and a restart from within an
  // event is not overwritten afterwards.
  stateTime_ = cur;
  enteredFresh_ = false;
  // The interval is open at prev and closed at cur, so an event on a frame boundary fires in one
  // frame and not again in the next. A freshly entered state includes prev, or events at time 0
  // would be lost.
  auto due = [&](double t) { return (t > prev || (first && t >= prev)) && t <= cur; };
  if (!st.loop) {
    for (const auto& e : st.events)
      if (due(e.time) && !fire(st, e)) return false;
    return true;
  }
  double len = st.length;
  // Visits each loop the frame touched. With length 1, prev 0.9 and cur 2.3, k runs from 0 to 2,
  // and an event at 0.5 is tried at 0.5, 1.5 and 2.5, of which 1.5 is due.
  long k0 = static_cast<long>(std::floor(prev / len));
  long k1 = static_cast<long>(std::floor(cur / len));
  // Beyond the cap events are dropped, not postponed: stateTime_ has already moved on to cur.
  k1 = std::min(k1, k0 + kMaxLoopsPerFrame);
  for (long k = k0; k <= k1; ++k)
    for (const auto& e : st.events)
      if (due(static_cast<double>(k) * len + e.time) && !fire(st, e)) return false;
  return true;
}

bool Animator::exitReached(const AnimatorController::Transition& t, double prev, double cur, bool first) const {
  if (!t.exitTime) return true;
  const auto& st = bound_->states()[state_];
  double exit = *t.exitTime;
  double np = prev / st.length, nc = cur / st.length;
  // Stays true once passed, so a condition that comes to hold later can still use the transition.
  // In a looping clip the conditions must hold in the very frame that crosses the exit point.
  if (!st.loop) return nc >= exit;
  // In a looping clip the exit point comes round once per loop.
  if (first && np == exit) return true;
  // Counts exit points passed. With exit 0.75, going from 0.5 to 0.8 raises the floor from -1 to 0
  // and is a crossing; 0.8 to 1.1 stays at 0 and is not.
  return std::floor(nc - exit) > std::floor(np - exit);
}

// Only reads the values; triggers are cleared in take, so one whose transition still waits for its
// exit time stays set. An empty list holds.
bool Animator::conditionsHold(const AnimatorController::Transition& t) const {
  for (const auto& c : t.conditions) {
    bool v = values_[c.parameter] != 0;
    if (bound_->parameters()[c.parameter].type == AnimatorController::ParamType::Trigger ? !v : v != c.equals)
      return false;
  }
  return true;
}

void Animator::take(const AnimatorController::Transition& t) {
  for (const auto& c : t.conditions)
    if (bound_->parameters()[c.parameter].type == AnimatorController::ParamType::Trigger) values_[c.parameter] = 0;
  state_ = t.to;
  stateTime_ = 0;
  enteredFresh_ = true;
  // Poses at once, so the frame that takes the transition already shows the new state's opening
  // pose.
  pose();
}

void Animator::Update() {
  if (!bind()) return;
  double dt = Time::deltaTime();
  // With no time passing, transitions are not looked at either; a trigger set during a pause waits
  // until time runs again.
  if (!(dt > 0)) return;
  double prev = 0, cur = 0;
  bool first = false;
  if (!advanceAndFire(dt, prev, cur, first)) return;
  pose();
  for (int list = 0; list < 2; ++list) {
    const auto& ids = list == 0 ? bound_->anyStateTransitions() : bound_->states()[state_].transitions;
    for (int id : ids) {
      const auto& t = bound_->transitions()[id];
      // Without a trigger to consume, an any-state transition into the current state would restart it
      // every frame.
      if (t.from < 0 && t.to == state_ && !t.consumesTrigger) continue;
      if (conditionsHold(t) && exitReached(t, prev, cur, first)) {
        take(t);
        // prev, cur and first describe the state just left, so testing further transitions against
        // the new one would be wrong.
        return;
      }
    }
  }
}

}  // namespace tri
