#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

class MinimapMarker;

// A top-down map around the player. Its object (the map's camera) hovers `height` metres above the
// tracked player transform looking straight down, turned with the player's heading when
// `rotateWithPlayer`. Markers in the scene are placed on it relative to the player. Runs in LateUpdate.
class Minimap : public Behaviour {
 public:
  Handle<Transform> player;      // the tracked player transform; null: the map holds still
  float height = 50;             // metres above the player
  float range = 60;              // metres from the player that the map shows
  bool rotateWithPlayer = true;  // up on the map is the player's heading

  static void describe(Describe<Minimap>& d);

  // Points the map at another player transform (a form change).
  void setPlayer(Transform* t) { player = t; }
  // Where `marker` sits on the map, in metres from the player: x to the map's right, y to its top.
  glm::vec2 mapPosition(const MinimapMarker& marker) const;
  // True when the marker is switched on, its object active and it lies within `range`.
  bool shows(const MinimapMarker& marker) const;
  // The markers shown now, in scene order.
  std::vector<MinimapMarker*> visibleMarkers() const;

  void LateUpdate() override;
};

// A point of interest on the minimap (an enemy, a goal). Switching it off takes it off the map; the
// object itself is untouched.
class MinimapMarker : public Behaviour {
 public:
  bool isActive = true;     // the active switch
  Color color{1, 0, 0, 1};  // the marker's colour on the map

  static void describe(Describe<MinimapMarker>& d);

  void setActive(bool on) { isActive = on; }
};

}  // namespace tri
