#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/present/AudioSource.h"

namespace tri {

class GameplayScriptNew;

// The outcome dialogs' buttons (next, restart, home), the revive panel's buttons (no thanks,
// respawn at the checkpoint) and, on a water volume, the robot's fall into water.
class GameCompletFailScript : public Behaviour {
 public:
  // The checkpoint pose a revive returns to. Process-wide; kept across scene loads. The rotation
  // starts as all zeros, which is no rotation at all: the respawn only applies a unit quaternion.
  static inline Vector3 chkPointP{0, 0, 0};
  static inline Quaternion chkPointR{0, 0, 0, 0};

  Handle<GameObject> reviveButton;  // the revive panel
  Handle<AudioSource> chkPoint;     // checkpoint sound; no operation plays it

 private:
  Handle<GameplayScriptNew> gameHandler;
  bool reviveOffered = false;  // one revive per mission: a second death fails it

 public:
  static void describe(Describe<GameCompletFailScript>& d);

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  void NextButtonClicked();
  void RestartButtonClicked();
  void HomeButtonClicked();
  void NoThanksClcick();
  void ReSpawnVehicls();

  // The player's death asks for the revive before any mission fail is started: true when the revive
  // panel is open now (or still open from this death), so that its buttons and its countdown decide
  // the outcome; false when the mission's one offer is used up or no panel is set, and the death
  // then fails the mission itself.
  bool offerRevive();
  // An outcome has started: the revive is no longer on offer and its panel closes.
  void withdrawRevive();

 private:
  void setActiveCar();
  void PlayClickSound();
  // A revive undoes the death: every form whole again at full health, the robot in play with its
  // camera, and the mission running again.
  void revivePlayer();

  bool checkScene(std::string& error);
};

}  // namespace tri
