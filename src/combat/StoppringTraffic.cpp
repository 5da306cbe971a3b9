/*
 * Halts a path-driven vehicle on trigger entry, restarts it some time after an exit, and swaps it
 * for debris on Blast. Entry pauses the mover and stops the wheels; exit pauses the mover again
 * and schedules PlayTraffic, which resumes both. Mover and wheels are looked up at each use, the
 * wheels without a test, on the strength of checkScene.
 */
#include "combat/StoppringTraffic.h"

#include "forms/RotateWheel.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/readymade/PathMover.h"

namespace tri {

namespace {

constexpr float kRestartDelay = 3.0f;
constexpr float kDebrisLifetime = 3.0f;
constexpr int kFirstWheel = 1;
constexpr int kLastWheel = 4;

bool stopsTraffic(const Collider& other) {
  const GameObject& body = other.gameObject();
  return body.compareTag("Player") || body.compareTag("Enemy");
}

}  // namespace

void StoppringTraffic::describe(Describe<StoppringTraffic>& d) {
  d.field("pieces", &StoppringTraffic::pieces)
      .call("PlayTraffic", &StoppringTraffic::PlayTraffic)
      .call("Blast", &StoppringTraffic::Blast)
      .validate(&StoppringTraffic::checkScene);
}

// The stop reaches its path mover and its wheels by position; a vehicle built otherwise would halt
// with its wheels still turning, or never halt, so the scene is refused instead.
bool StoppringTraffic::checkScene(std::string& error) {
  if (!pieces) {
    error = "field 'pieces': is not set; the blast copies it in";
    return false;
  }
  if (!gameObject().getComponent<PathMover>()) {
    error = "the traffic vehicle needs a PathMover on its own object";
    return false;
  }
  const Transform& t = transform();
  // The last wheel is child 4, so at least 5 children are needed; child 0 is not examined.
  if (t.childCount() <= kLastWheel) {
    error =
        "the traffic vehicle needs its wheels as children 1 to 4, has " + std::to_string(t.childCount()) + " children";
    return false;
  }
  for (int i = kFirstWheel; i <= kLastWheel; ++i)
    if (!t.getChild(i).gameObject().getComponent<RotateWheel>()) {
      error = "child " + std::to_string(i) + " ('" + t.getChild(i).gameObject().name() +
              "') is a wheel and needs a RotateWheel";
      return false;
    }
  return true;
}

// Never returns without a mover: should the PathMover be gone after the load check, this throws
// with the object's name.
PathMover& StoppringTraffic::mover() {
  if (auto m = gameObject().getComponent<PathMover>()) return *m;
  throwMissingReference(displayName() + ": the traffic vehicle has no PathMover");
}

void StoppringTraffic::spinWheels(bool on) {
  for (int i = kFirstWheel; i <= kLastWheel; ++i) {
    auto wheel = transform().getChild(i).gameObject().getComponent<RotateWheel>();
    wheel->setEnabled(on);
  }
}

void StoppringTraffic::OnTriggerEnter(Collider& other) {
  if (!stopsTraffic(other)) return;
  mover().pause();
  spinWheels(false);
}

// The vehicle stays halted until the restart; a second body still inside does not hold it back.
void StoppringTraffic::OnTriggerExit(Collider& other) {
  if (!stopsTraffic(other)) return;
  mover().pause();
  // The method is given by name, the same one describe registers, so a rename has to change both
  // strings.
  invoke("PlayTraffic", kRestartDelay);
}

void StoppringTraffic::PlayTraffic() {
  mover().resume();
  spinWheels(true);
}

void StoppringTraffic::Blast() {
  const Transform& t = transform();
  GameObject& debris = scene().instantiate(pieces, t.position(), t.rotation());
  // The scene keeps this countdown, since the component itself goes with the vehicle on the next
  // line and could not remove the debris later.
  scene().destroy(debris, kDebrisLifetime);
  scene().destroy(gameObject());
}

}  // namespace tri
