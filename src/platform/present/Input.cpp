#include "platform/present/Input.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/EngineCore.h"

namespace tri {

namespace {

constexpr float kDefaultWidth = 1280;
constexpr float kDefaultHeight = 720;

struct InputState {
  std::vector<Touch> current;  // in order of touch-down
  std::vector<Touch> queued;   // in arrival order
  bool backQueued = false;
  bool backDown = false;
  std::optional<Vector3> accelerationQueued;
  Vector3 acceleration{0, 0, 0};
  glm::vec2 screen{kDefaultWidth, kDefaultHeight};
};

InputState& state() { return perRunState<InputState>(); }

bool finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Touch* findTouch(std::vector<Touch>& touches, int fingerId) {
  for (Touch& t : touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

bool isEnd(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

// Applies one queued event to the current touches. Returns false when the event has to wait for the
// next frame: a finger reports one phase change per frame, so a down and an up that arrive together
// are both seen instead of the down being swallowed.
bool applyTouch(std::vector<Touch>& current, std::vector<int>& changed, const Touch& e) {
  Touch* t = findTouch(current, e.fingerId);
  bool changedThisFrame = std::find(changed.begin(), changed.end(), e.fingerId) != changed.end();
  if (!t) {
    // An up for a finger that is not down has nothing to end.
    if (isEnd(e.phase)) return true;
    Touch fresh;
    fresh.fingerId = e.fingerId;
    fresh.position = e.position;
    fresh.phase = TouchPhase::Began;
    current.push_back(fresh);
    changed.push_back(e.fingerId);
    return true;
  }
  if (isEnd(t->phase)) return false;  // ended earlier this frame; a new touch-down waits a frame
  bool merges = (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary) &&
                (t->phase == TouchPhase::Moved || t->phase == TouchPhase::Stationary);
  if (changedThisFrame && !merges) return false;
  if (e.phase == TouchPhase::Began) {
    // A second touch-down of a finger that never lifted: the old touch is cut off first.
    t->phase = TouchPhase::Canceled;
    t->deltaPosition = {0, 0};
    changed.push_back(e.fingerId);
    return false;
  }
  t->deltaPosition += e.position - t->position;
  t->position = e.position;
  if (e.phase == TouchPhase::Moved)
    t->phase = TouchPhase::Moved;
  else if (e.phase != TouchPhase::Stationary)
    t->phase = e.phase;
  if (!changedThisFrame) changed.push_back(e.fingerId);
  return true;
}

}  // namespace

int Input::touchCount() { return static_cast<int>(state().current.size()); }

Touch Input::getTouch(int index) {
  const auto& c = state().current;
  if (index < 0 || index >= static_cast<int>(c.size())) return Touch{};
  return c[static_cast<std::size_t>(index)];
}

const std::vector<Touch>& Input::touches() { return state().current; }

Vector3 Input::acceleration() { return state().acceleration; }

bool Input::backKeyDown() { return state().backDown; }

void Input::queueTouch(const Touch& t) {
  if (!finite(t.position)) return;
  state().queued.push_back(t);
}

void Input::queueBackKey() { state().backQueued = true; }

void Input::setAcceleration(const Vector3& a) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) return;
  state().accelerationQueued = a;
}

void Input::setScreenSize(float width, float height) {
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
  state().screen = {width, height};
}

glm::vec2 Input::screenSize() { return state().screen; }

void Input::beginFrame() {
  InputState& s = state();
  std::erase_if(s.current, [](const Touch& t) { return isEnd(t.phase); });
  for (Touch& t : s.current) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
  std::vector<int> changed;
  std::vector<Touch> waiting;
  std::vector<int> blocked;  // fingers whose earlier event waits: later ones must wait behind it
  for (const Touch& e : s.queued) {
    if (std::find(blocked.begin(), blocked.end(), e.fingerId) != blocked.end() || !applyTouch(s.current, changed, e)) {
      waiting.push_back(e);
      blocked.push_back(e.fingerId);
    }
  }
  s.queued = std::move(waiting);

  s.backDown = s.backQueued;
  s.backQueued = false;
  if (s.accelerationQueued) {
    s.acceleration = *s.accelerationQueued;
    s.accelerationQueued.reset();
  }
}

void Input::reset() { state() = InputState{}; }

}  // namespace tri
