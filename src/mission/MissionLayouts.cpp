/*
 * Switches on the one layout whose position matches the stored mission number and switches the
 * others off, once, on waking.
 */
#include "mission/MissionLayouts.h"

#include "platform/core/GameObject.h"
#include "platform/core/ListChecks.h"
#include "platform/services/Prefs.h"

namespace tri {

void MissionLayouts::describe(Describe<MissionLayouts>& d) {
  d.field("firstMission", &MissionLayouts::firstMission)
      .field("layouts", &MissionLayouts::layouts)
      .validate(&MissionLayouts::checkScene);
}

bool MissionLayouts::checkScene(std::string& error) {
  return requireEntries(layouts, layouts.size(), "layouts", error);
}

void MissionLayouts::Awake() {
  // Subtracts in 64 bits because a stored INT_MIN minus 1 would overflow an int. With firstMission
  // 4, a stored 6 selects entry 2, while a stored 2 gives -2 and matches no entry.
  const std::int64_t index = static_cast<std::int64_t>(Prefs::getInt("CurrentLevel", 1)) - firstMission;
  for (std::size_t i = 0; i < layouts.size(); ++i) layouts[i]->setActive(static_cast<std::int64_t>(i) == index);
}

}  // namespace tri
