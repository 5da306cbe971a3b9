#include "platform/readymade/Minimap.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/readymade/CameraMath.h"

namespace tri {

void Minimap::describe(Describe<Minimap>& d) {
  d.field("player", &Minimap::player)
      .field("height", &Minimap::height)
      .field("range", &Minimap::range)
      .field("rotateWithPlayer", &Minimap::rotateWithPlayer);
}

namespace {
float mapHeading(const Minimap& map) {
  Transform* p = map.player.get();
  return p && map.rotateWithPlayer ? camera_math::heading(p->forward(), 0) : 0;
}
}  // namespace

glm::vec2 Minimap::mapPosition(const MinimapMarker& marker) const {
  Transform* p = player.get();
  Vector3 centre = p ? p->position() : transform().position();
  Vector3 offset = marker.transform().position() - centre;
  // Into the map's frame: undo the heading so the player's forward points up the map.
  Vector3 local = math::euler(0, -mapHeading(*this), 0) * Vector3(offset.x, 0, offset.z);
  return {local.x, local.z};
}

bool Minimap::shows(const MinimapMarker& marker) const {
  if (!marker.isActive || !marker.isActiveAndEnabled()) return false;
  return glm::length(mapPosition(marker)) <= range;
}

std::vector<MinimapMarker*> Minimap::visibleMarkers() const {
  std::vector<MinimapMarker*> out;
  for (MinimapMarker* m : scene().findAll<MinimapMarker>())
    if (shows(*m)) out.push_back(m);
  return out;
}

void Minimap::LateUpdate() {
  Transform* p = player.get();
  if (!p) return;
  // Looking down (+90 pitch) with the heading as yaw puts the player's forward at the top of the view.
  transform().setPositionAndRotation(p->position() + Vector3(0, height, 0), math::euler(90, mapHeading(*this), 0));
}

void MinimapMarker::describe(Describe<MinimapMarker>& d) {
  d.field("isActive", &MinimapMarker::isActive)
      .field("color", &MinimapMarker::color)
      .call("setActive", &MinimapMarker::setActive);
}

}  // namespace tri
