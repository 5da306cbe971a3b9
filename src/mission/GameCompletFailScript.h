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

 public:
  static void describe(Describe<GameCompletFailScript>& d);

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  void NextButtonClicked();
  void RestartButtonClicked();
  void HomeButtonClicked();
  void NoThanksClcick();
  void ReSpawnVehicls();

 private:
  void setActiveCar();
  void PlayClickSound();

  bool checkScene(std::string& error);
};

}  // namespace tri
