#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Material.h"
#include "platform/present/Texture.h"
#include "platform/present/ui/UIGraphics.h"

namespace tri {

class EndlessRunScript;

// Runs one mission of the gameplay scene: dresses the player in the chosen robot's skin, places it
// at the mission's spawn point, keeps the destroyed/total counter, turns the steering commands into
// game flags, opens the pause dialog and ends the mission in two stages (outcome sound, reward,
// unlock, dialog, advert, frozen time).
class GameplayScriptNew : public Behaviour {
 public:
  // Game flags of the whole game: one value per run, kept across scene loads; the set-up of every
  // mission clears them.
  static inline bool fly = false;               // the bird form is in play
  static inline bool isLeft = false;            // left steering held while flying
  static inline bool isRight = false;           // right steering held while flying
  static inline bool isControlPressed = false;  // a steering command held while flying (shared by both sides)
  static inline bool isGameComplete = false;    // the mission reached its outcome, won or lost
  static inline int chkpoint = 0;               // enemies of the mission destroyed so far

  Handle<GameObject> image;
  bool TestingMood = false;
  int TestingModeNo = 0;
  int TestingLevelNo = 0;
  int TestingVehicleNo = 0;
  Handle<Text> chkpointCount;
  Handle<Text> levelText;
  std::vector<Handle<GameObject>> vehicles;  // player objects; the one of robot n at n - 1
  std::vector<Handle<Transform>> spawnP;     // spawn point of mission n at n - 1
  std::vector<Handle<GameObject>> levels;    // enemy group of mission n at n - 1

 private:
  int levelNo = 0;

 public:
  Handle<Text> RewardCashText;
  std::vector<Handle<GameObject>> GameButtons;
  float downSpinner = 0;   // vertical command for the flight control
  float steerSpinner = 0;  // horizontal command for the flight control
  Handle<GameObject> ShowpauseDia;
  Handle<GameObject> GameCompleteDialog;
  Handle<GameObject> GameFailDialog;
  Handle<AudioSource> music;
  Handle<AudioSource> fail;
  Handle<AudioSource> complete;

 private:
  int totalPlayer = 0;

 public:
  Handle<GameObject> Car;
  std::vector<std::shared_ptr<const Texture>> RobotGunT;
  std::vector<std::shared_ptr<const Texture>> RobotT;
  std::vector<std::shared_ptr<const Texture>> RobotHeadTex;
  std::vector<std::shared_ptr<const Texture>> TankT;
  std::vector<std::shared_ptr<const Texture>> BirdT;
  std::shared_ptr<Material> RobotGun;
  std::shared_ptr<Material> Robot;
  std::shared_ptr<Material> RobotHead;
  std::shared_ptr<Material> Tank;
  std::shared_ptr<Material> Bird;
  // The endless run played instead of a numbered mission when "SelectedMode" is 2; optional.
  Handle<EndlessRunScript> endlessRun;

 private:
  bool endless = false;  // this scene plays the endless run

 public:
  // Where this mission's outcome stands: in play; ending (a first stage of fail or complete has run,
  // its second stage is due); shown (a second stage has run: an outcome dialog is up, time frozen).
  // It only moves forward; a scene load brings a new controller.
  enum class Outcome { Playing, Ending, Shown };

 private:
  Outcome outcome_ = Outcome::Playing;
  void withdrawRevive();

 public:
  static void describe(Describe<GameplayScriptNew>& d);

  void OnEnable() override;
  void Update() override;

  void EnemyActive();
  void countchkpoint();
  void LeftButtonDown();
  void LeftButtonUp();
  void RightButtonDown();
  void RightButtonUp();
  void VerticalMovement(float accel);
  void HorizontalMovement(float steer);
  void HideGameButtons();
  void ShowGameButtons();
  void PauseButtonClicked();
  void SpeedUp();
  void SpeedDown();
  void GameFailforAdsCalling();
  void GameCompleteforAdsCalling();

  // The mission and robot this mission plays (after the fallback for stored values the scene
  // cannot play); 0 before the set-up.
  int levelNumber() const { return levelNo; }
  Outcome outcome() const { return outcome_; }
  // A first stage of mission fail or complete has run in this mission: its second stage is due or
  // its dialog is showing.
  bool outcomePending() const { return outcome_ != Outcome::Playing; }
  int enemyTotal() const { return totalPlayer; }
  bool playsEndlessRun() const { return endless; }
  // The player object of robot `robotNumber`, or robot 1's (with one warning line) when the scene
  // has no player object for it. Throws MissingReferenceError when it has none at all.
  GameObject& playerObjectFor(int robotNumber);

 private:
  void offImage();
  void GameFail();
  void GameComplete();
  void AdCash(int cash);

  bool checkScene(std::string& error);
  bool robotPlayable(int n) const;
  bool missionPlayable(int m) const;
  void showCounter();
};

}  // namespace tri
