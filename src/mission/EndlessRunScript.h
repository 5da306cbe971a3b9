#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/present/ui/UIGraphics.h"

namespace tri {

class GameplayScriptNew;
class ControlSwitchScript;
class TileManagerScript;

// The endless run, the second game mode ("SelectedMode" 2): instead of a numbered mission the
// player runs along +x on a track of tiles laid by the tile manager, with the tiles' enemies and
// traffic, until the run ends like a failed mission. A tile's enemies (its child "Enemies", inactive
// in the template) join once the navigation mesh covers the tile. It keeps the distance on the HUD and the best
// distance in the store under "BestDistance" (whole metres, written only when beaten).
//
// The tile manager tracks an object under "Bikes"; this component keeps "Bikes" on the form in play,
// so whichever form runs, the track follows. The sea under the track follows along x only, so that a
// fall off the track lands in it.
class EndlessRunScript : public Behaviour {
 public:
  Handle<TileManagerScript> track;              // inactive until the run begins
  Handle<Transform> startPoint;                 // the player starts here, facing +x
  Handle<GameObject> Bikes;                     // moved onto the form in play every frame
  Handle<GameObject> sea;                       // optional: a water volume kept under the run along x
  Handle<Text> distanceText;                    // HUD line, shown only in the endless run
  Handle<ControlSwitchScript> player;           // tells the form in play
  std::vector<Handle<GameObject>> missionOnly;  // the numbered missions' world, hidden for the run
  // Optional: the objective dialog's and the start banner's labels, which speak of enemies to destroy;
  // the run tells its own goal instead.
  Handle<Text> objectiveText;
  std::string objective;
  Handle<Text> bannerText;
  std::string banner;

  static void describe(Describe<EndlessRunScript>& d);

  // Called by the gameplay set-up when it plays the endless run: hides the mission world, puts
  // `playerObject` at the start, shows the distance line and starts laying the track.
  void Begin(GameObject& playerObject);
  // Called once the run has ended: logs the distance and keeps it when it beats the best.
  void End();

  void Update() override;

  bool running() const { return running_; }
  int distance() const { return distance_; }

 private:
  void showDistance();
  void followForm();
  void dressTiles();
  bool checkScene(std::string& error);

  bool running_ = false;
  bool ended_ = false;
  int distance_ = 0;  // whole metres beyond the start along +x, the farthest reached
  float startX_ = 0;
  Handle<GameObject> newestTile_;
};

}  // namespace tri
