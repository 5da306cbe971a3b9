#include "forms/TileManagerScript.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/services/Prefs.h"

namespace tri {

void TileManagerScript::describe(Describe<TileManagerScript>& d) {
  d.field("tilesPrefab", &TileManagerScript::tilesPrefab)
      .field("PlayerTransform", &TileManagerScript::PlayerTransform)
      .field("FailPlane", &TileManagerScript::FailPlane)
      .validate(&TileManagerScript::checkScene);
}

// The start lays template 0 twice and deactivates the fail plane; a track without either would
// stop the start half-way with nothing laid.
bool TileManagerScript::checkScene(std::string& error) {
  if (tilesPrefab.empty()) {
    error = "field 'tilesPrefab': holds no template; the track needs at least one tile";
    return false;
  }
  for (std::size_t i = 0; i < tilesPrefab.size(); ++i)
    if (!tilesPrefab[i]) {
      error = "field 'tilesPrefab': entry " + std::to_string(i) + " is empty";
      return false;
    }
  if (!FailPlane) {
    error = "field 'FailPlane': is not set; the start deactivates it";
    return false;
  }
  return true;
}

void TileManagerScript::Start() {
  FailPlane->setActive(false);
  int n = Prefs::getInt("SelectedBus", 0);
  // A fresh install has no stored robot (read here as 0), and a hand-edited store may hold any
  // number; both would address a child before the first one. Track robot 1 and leave the store as
  // it is.
  if (n < 1 || n > 3) n = 1;
  activeTiles.clear();
  Ptr<GameObject> bikes = scene().findObject("Bikes");
  if (!bikes) throwMissingReference(displayName() + ": the scene has no active object named \"Bikes\" to track");
  PlayerTransform = &bikes->transform().getChild(n - 1).getChild(2);
  for (int i = 0; i < TilesOnScreen; ++i) SpawnTile(i < 2 ? 0 : -1);
}

void TileManagerScript::Update() {
  // Without a tracked object (the start failed and said why) there is nothing to lay tiles for.
  if (!PlayerTransform) return;
  const float x = PlayerTransform->position().x;
  if (x - SafeZone > SpawnZ - tileLenth * static_cast<float>(TilesOnScreen)) {
    SpawnTile();
    DeleteTile();
  }
}

void TileManagerScript::SpawnTile(int prefabIndex) {
  const int k = prefabIndex < 0 ? RandomPrefabIndex() : prefabIndex;
  const TemplateRef& t = tilesPrefab.at(static_cast<std::size_t>(k));
  const Transform& original = t.get()->root().transform();
  GameObject& tile = scene().instantiate(t, original.position(), original.rotation());
  tile.transform().setParent(&transform(), true);
  tile.transform().setPosition(Vector3(SpawnZ, 0, 0));
  SpawnZ += tileLenth;
  activeTiles.emplace_back(&tile);
}

void TileManagerScript::DeleteTile() {
  if (activeTiles.empty()) return;
  if (GameObject* oldest = activeTiles.front().get()) scene().destroy(*oldest);
  activeTiles.erase(activeTiles.begin());
}

int TileManagerScript::RandomPrefabIndex() {
  const int count = static_cast<int>(tilesPrefab.size());
  if (count < 2) return 0;
  int k = LastIndexPrefab;
  while (k == LastIndexPrefab) k = Random::range(0, count);
  LastIndexPrefab = k;
  return k;
}

}  // namespace tri
