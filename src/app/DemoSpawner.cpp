/*
 * Spawns copies of a template through a chain of timed calls: Start books the first Spawn, and
 * each Spawn books the next until count is reached. With the defaults, copies come 0.5, 1.0 and
 * 1.5 seconds after Start.
 */
#include "app/DemoSpawner.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace tri {

void DemoSpawner::describe(Describe<DemoSpawner>& d) {
  d.field("template", &DemoSpawner::templ)
      .field("count", &DemoSpawner::count)
      .field("interval", &DemoSpawner::interval)
      .field("lifetime", &DemoSpawner::lifetime)
      .field("offset", &DemoSpawner::offset)
      .validate(&DemoSpawner::check)
      .call("Spawn", &DemoSpawner::Spawn);
}

bool DemoSpawner::check(std::string& error) {
  // Written as !(x >= 0) for the two times so that NaN is refused as well.
  if (count < 0)
    error = "field 'count' is negative; give 0 or more copies";
  else if (!(interval >= 0))
    error = "field 'interval' must be 0 or more seconds";
  else if (!(lifetime >= 0))
    error = "field 'lifetime' must be 0 or more seconds";
  else if (count > 0 && !templ)
    error = "field 'template' is not set; name a template (\"template:NAME\")";
  return error.empty();
}

void DemoSpawner::Start() {
  if (count > 0) invoke("Spawn", interval);
}

void DemoSpawner::Spawn() {
  // Spawn can also be called as an operation, so extra calls may arrive; they do nothing once
  // count is reached.
  if (spawned_ >= count) return;
  ++spawned_;
  // The first copy is already one offset away: with offset (1, 0, 0) the copies stand 1, 2 and 3
  // units along x. The offset is not turned by this object's rotation.
  Vector3 at = transform().position() + offset * static_cast<float>(spawned_);
  GameObject& copy = scene().instantiate(templ, at, transform().rotation());
  copy.setName(copy.name() + " " + std::to_string(spawned_));
  scene().destroy(copy, lifetime);
  Debug::log("spawned " + std::to_string(spawned_));
  if (spawned_ < count) invoke("Spawn", interval);
}

}  // namespace tri
