#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class GameObject;

// The gameplay scene holds the layout (ground, walls, zones, spawn point, enemy group) of every
// mission that has one of its own; only the layout of the mission to be played may take part, so
// that the navigation mesh, physics and zones cover that mission alone. When it wakes, this wakes
// the layout of the stored mission ("CurrentLevel", default 1, the gameplay set-up's read) and
// keeps the others asleep. Its object must come after the gameplay controller's in the scene, whose
// testing mode may store the mission first, and the layouts start inactive. A mission without an
// entry (the first missions, which share the scene's own ground, or a stored number out of range)
// wakes none.
class MissionLayouts : public Behaviour {
 public:
  std::int32_t firstMission = 1;            // the mission whose layout is entry 0
  std::vector<Handle<GameObject>> layouts;  // entry i: the layout of mission firstMission + i

  static void describe(Describe<MissionLayouts>& d);
  bool checkScene(std::string& error);

  void Awake() override;
};

}  // namespace tri
