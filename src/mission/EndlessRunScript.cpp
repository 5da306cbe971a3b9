#include "mission/EndlessRunScript.h"

#include <cmath>
#include <limits>

#include "forms/ControlSwitchScript.h"
#include "forms/TileManagerScript.h"
#include "mission/GameCompletFailScript.h"
#include "mission/GameplayScriptNew.h"
#include "mission/RunJournal.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/services/Prefs.h"

namespace tri {

void EndlessRunScript::describe(Describe<EndlessRunScript>& d) {
  d.field("track", &EndlessRunScript::track)
      .field("startPoint", &EndlessRunScript::startPoint)
      .field("Bikes", &EndlessRunScript::Bikes)
      .field("sea", &EndlessRunScript::sea)
      .field("distanceText", &EndlessRunScript::distanceText)
      .field("player", &EndlessRunScript::player)
      .field("missionOnly", &EndlessRunScript::missionOnly)
      .field("objectiveText", &EndlessRunScript::objectiveText)
      .field("objective", &EndlessRunScript::objective)
      .field("bannerText", &EndlessRunScript::bannerText)
      .field("banner", &EndlessRunScript::banner)
      .validate(&EndlessRunScript::checkScene);
}

// A run that starts without these would end half-way into its set-up, with the mission world
// hidden and no track laid.
bool EndlessRunScript::checkScene(std::string& error) {
  const char* missing = !track          ? "track"
                        : !startPoint   ? "startPoint"
                        : !Bikes        ? "Bikes"
                        : !distanceText ? "distanceText"
                        : !player       ? "player"
                                        : nullptr;
  if (missing) {
    error = std::string("field '") + missing + "': is not set; the endless run needs it";
    return false;
  }
  return true;
}

void EndlessRunScript::Begin(GameObject& playerObject) {
  for (auto& o : missionOnly)
    if (o) o->setActive(false);
  const Vector3 start = startPoint->position();
  const Quaternion facing = math::euler(0, 90, 0);
  playerObject.transform().setPosition(start);
  playerObject.transform().setRotation(facing);
  GameCompletFailScript::chkPointP = start;
  GameCompletFailScript::chkPointR = facing;
  startX_ = start.x;
  distance_ = 0;
  running_ = true;
  ended_ = false;
  followForm();
  distanceText->gameObject().setActive(true);
  showDistance();
  if (objectiveText && !objective.empty()) objectiveText->setText(objective);
  if (bannerText && !banner.empty()) bannerText->setText(banner);
  track->gameObject().setActive(true);
}

void EndlessRunScript::Update() {
  if (!running_ || ended_) return;
  followForm();
  const auto& tiles = track->tiles();
  if (!tiles.empty() && tiles.back() != newestTile_) {
    newestTile_ = tiles.back();
    dressTiles();
  }
}

// The navigation mesh is built from the scene as it loaded, so a new tile's road is walked on only
// after a rebuild; its enemies wait inactive until then, or their agents would start off the mesh.
void EndlessRunScript::dressTiles() {
  scene().system<NavigationWorld>().rebuild(NavCache::Skip);
  for (const auto& tile : track->tiles()) {
    if (!tile) continue;
    if (Transform* enemies = tile->transform().find("Enemies"))
      if (!enemies->gameObject().activeSelf()) enemies->gameObject().setActive(true);
  }
}

void EndlessRunScript::followForm() {
  GameObject* form = player->PlayerActive.get();
  if (!form) return;
  const Vector3 at = form->transform().position();
  Bikes->transform().setPosition(at);
  if (sea) {
    Transform& s = sea->transform();
    const Vector3 p = s.position();
    s.setPosition(Vector3(at.x, p.y, p.z));
  }
  const float run = at.x - startX_;
  if (!std::isfinite(run) || run < static_cast<float>(distance_) + 1.0f) return;
  distance_ = run >= static_cast<float>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(run);
  showDistance();
  // A revive puts the player back on the farthest point of the road centre reached so far, which
  // lies on a tile that is still there (tiles go only 500 m behind the player).
  GameCompletFailScript::chkPointP = Vector3(startX_ + static_cast<float>(distance_), startPoint->position().y, 0);
}

void EndlessRunScript::showDistance() { distanceText->setText("DISTANCE " + std::to_string(distance_) + " m"); }

void EndlessRunScript::End() {
  if (!running_ || ended_) return;
  ended_ = true;
  Debug::log("Distance " + std::to_string(distance_) + " m");
  mission::journal().endlessDistances.push_back(distance_);
  if (distance_ > Prefs::getInt("BestDistance", 0)) {
    Prefs::setInt("BestDistance", distance_);
    Debug::log("BestDistance " + std::to_string(distance_));
  }
}

}  // namespace tri
