#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

// Endless track: lays copies of tile templates end to end along the world x axis ahead of the
// tracked player object and removes the oldest tile for each new one, so the count stays constant.
// The tracked object is the third child of the selected robot's child under "Bikes".
class TileManagerScript : public Behaviour {
 public:
  std::vector<TemplateRef> tilesPrefab;
  Handle<Transform> PlayerTransform;

 private:
  float SpawnZ = 180;    // world x of the next tile
  float SafeZone = 500;  // how far the tracked object must pass before a new tile is laid
  float tileLenth = 620.5f;
  int TilesOnScreen = 2;
  int LastIndexPrefab = 0;  // template of the last random pick

 public:
  Handle<GameObject> FailPlane;

 private:
  std::vector<Handle<GameObject>> activeTiles;  // oldest first

 public:
  static void describe(Describe<TileManagerScript>& d);

  void Start() override;
  void Update() override;

  // The tiles laid and not yet removed, oldest first.
  const std::vector<Handle<GameObject>>& tiles() const { return activeTiles; }
  // World x at which the next tile will be laid.
  float nextTileX() const { return SpawnZ; }

 private:
  void SpawnTile(int prefabIndex = -1);  // -1: a random template
  void DeleteTile();
  int RandomPrefabIndex();
  bool checkScene(std::string& error);
};

}  // namespace tri
