#include "mission/SpawnPlayerScript.h"

#include <string>

#include "mission/MissionCommon.h"
#include "platform/core/ListChecks.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/readymade/TouchOrbitCamera.h"
#include "platform/services/Prefs.h"

namespace tri {

void SpawnPlayerScript::describe(Describe<SpawnPlayerScript>& d) {
  d.field("cmra", &SpawnPlayerScript::cmra)
      .field("vehiclesSpawn", &SpawnPlayerScript::vehiclesSpawn)
      .validate(&SpawnPlayerScript::checkScene)
      .call("PlaneOff", &SpawnPlayerScript::PlaneOff);
}

// Robot 1's entry is what an unknown robot number falls back to, so the trigger cannot work without it.
bool SpawnPlayerScript::checkScene(std::string& error) {
  if (!cmra) {
    error = "field 'cmra': is not set; the spawned robot is shown through it";
    return false;
  }
  return requireEntry(vehiclesSpawn, 0, "vehiclesSpawn", error, "robot 1's entry, shown for unknown robot numbers");
}

void SpawnPlayerScript::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("Spawn")) return;
  const int n = Prefs::getInt("SelectedBus", 1);
  // A stored robot number the scene has no spawn object for (an older install, a hand-edited
  // store) must not read past the list: show robot 1's instead, as the mission plays robot 1 then.
  // The gameplay controller already warns about the stored value once; no second line here.
  std::size_t index = 0;
  if (mission::hasNumber(vehiclesSpawn, n)) {
    index = static_cast<std::size_t>(n) - 1;
  } else if (!mission::hasNumber(vehiclesSpawn, 1)) {
    throwMissingReference(displayName() + ": 'vehiclesSpawn' has no entry for robot " + std::to_string(n) +
                          " nor for robot 1");
  }
  for (const auto& h : vehiclesSpawn)
    if (GameObject* o = h.get()) o->setActive(false);
  GameObject& shown = *vehiclesSpawn[index];
  shown.setActive(true);
  cmra->setTarget(&shown.transform());
  invoke("PlaneOff", 7.0f);
}

void SpawnPlayerScript::PlaneOff() {
  Transform* parent = transform().parent();
  if (!parent) {
    Debug::logWarning("mission: " + displayName() + ": PlaneOff: the spawn trigger has no parent to switch off");
    return;
  }
  parent->gameObject().setActive(false);
}

}  // namespace tri
