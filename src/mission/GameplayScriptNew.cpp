/*
 * Runs a mission from its set-up to its outcome. OnEnable reads the stored robot, mission and
 * mode, puts the chosen skin on the materials, places the player and records the first checkpoint;
 * the enemies stay off until EnemyActive. countchkpoint compares the progress with the total and
 * starts the win. An outcome has two stages: the first marks the mission as ended and schedules
 * the second, which shows the dialog three seconds later and stops time. levelNo holds the mission
 * really played, and outcome_ tells the back key whether a dialog is up.
 */
#include "mission/GameplayScriptNew.h"

#include <cstdint>
#include <string>

#include "forms/MoveCarScript.h"
#include "mission/EndlessRunScript.h"
#include "mission/GameCompletFailScript.h"
#include "mission/MissionCommon.h"
#include "mission/RunJournal.h"
#include "mission/vehicleControllerScript.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/Input.h"
#include "platform/services/Prefs.h"

namespace tri {

// The texts "GameFail" and "GameComplete" registered here are the ones that the delayed invoke
// calls pass, so a rename has to change both places.
void GameplayScriptNew::describe(Describe<GameplayScriptNew>& d) {
  d.field("image", &GameplayScriptNew::image)
      .field("TestingMood", &GameplayScriptNew::TestingMood)
      .field("TestingModeNo", &GameplayScriptNew::TestingModeNo)
      .field("TestingLevelNo", &GameplayScriptNew::TestingLevelNo)
      .field("TestingVehicleNo", &GameplayScriptNew::TestingVehicleNo)
      .field("chkpointCount", &GameplayScriptNew::chkpointCount)
      .field("levelText", &GameplayScriptNew::levelText)
      .field("vehicles", &GameplayScriptNew::vehicles)
      .field("spawnP", &GameplayScriptNew::spawnP)
      .field("levels", &GameplayScriptNew::levels)
      .field("RewardCashText", &GameplayScriptNew::RewardCashText)
      .field("GameButtons", &GameplayScriptNew::GameButtons)
      .field("downSpinner", &GameplayScriptNew::downSpinner)
      .field("steerSpinner", &GameplayScriptNew::steerSpinner)
      .field("ShowpauseDia", &GameplayScriptNew::ShowpauseDia)
      .field("GameCompleteDialog", &GameplayScriptNew::GameCompleteDialog)
      .field("GameFailDialog", &GameplayScriptNew::GameFailDialog)
      .field("music", &GameplayScriptNew::music)
      .field("fail", &GameplayScriptNew::fail)
      .field("complete", &GameplayScriptNew::complete)
      .field("Car", &GameplayScriptNew::Car)
      .field("RobotGunT", &GameplayScriptNew::RobotGunT)
      .field("RobotT", &GameplayScriptNew::RobotT)
      .field("RobotHeadTex", &GameplayScriptNew::RobotHeadTex)
      .field("TankT", &GameplayScriptNew::TankT)
      .field("BirdT", &GameplayScriptNew::BirdT)
      .field("RobotGun", &GameplayScriptNew::RobotGun)
      .field("Robot", &GameplayScriptNew::Robot)
      .field("RobotHead", &GameplayScriptNew::RobotHead)
      .field("Tank", &GameplayScriptNew::Tank)
      .field("Bird", &GameplayScriptNew::Bird)
      .field("endlessRun", &GameplayScriptNew::endlessRun)
      .validate(&GameplayScriptNew::checkScene)
      .call("EnemyActive", &GameplayScriptNew::EnemyActive)
      .call("countchkpoint", &GameplayScriptNew::countchkpoint)
      .call("offImage", &GameplayScriptNew::offImage)
      .call("LeftButtonDown", &GameplayScriptNew::LeftButtonDown)
      .call("LeftButtonUp", &GameplayScriptNew::LeftButtonUp)
      .call("RightButtonDown", &GameplayScriptNew::RightButtonDown)
      .call("RightButtonUp", &GameplayScriptNew::RightButtonUp)
      .call("VerticalMovement", &GameplayScriptNew::VerticalMovement)
      .call("HorizontalMovement", &GameplayScriptNew::HorizontalMovement)
      .call("HideGameButtons", &GameplayScriptNew::HideGameButtons)
      .call("ShowGameButtons", &GameplayScriptNew::ShowGameButtons)
      .call("PauseButtonClicked", &GameplayScriptNew::PauseButtonClicked)
      .call("SpeedUp", &GameplayScriptNew::SpeedUp)
      .call("SpeedDown", &GameplayScriptNew::SpeedDown)
      .call("GameFailforAdsCalling", &GameplayScriptNew::GameFailforAdsCalling)
      .call("GameCompleteforAdsCalling", &GameplayScriptNew::GameCompleteforAdsCalling)
      .call("GameFail", &GameplayScriptNew::GameFail)
      .call("GameComplete", &GameplayScriptNew::GameComplete)
      .call("AdCash", &GameplayScriptNew::AdCash);
}

// Both outcomes end by showing their dialog, the only way out of a mission that has ended; a scene
// without one would leave the player in a finished mission with nothing to press.
bool GameplayScriptNew::checkScene(std::string& error) {
  // One field is reported at a time: with both unset the message names GameFailDialog.
  const char* missing = !GameFailDialog ? "GameFailDialog" : !GameCompleteDialog ? "GameCompleteDialog" : nullptr;
  if (!missing) return true;
  error = std::string("field '") + missing + "': is not set; mission " + (!GameFailDialog ? "fail" : "complete") +
          " ends by showing it";
  return false;
}

// A robot number is playable when every skin list and the player list hold an entry for it; a
// mission number when the scene has both its spawn point and its enemy group.
bool GameplayScriptNew::robotPlayable(int n) const {
  // Robot numbers count from 1 and list positions from 0, so robot 3 uses index 2 of all six
  // lists, and the shortest list sets the highest playable number.
  return mission::hasNumber(RobotGunT, n) && mission::hasNumber(RobotT, n) && mission::hasNumber(RobotHeadTex, n) &&
         mission::hasNumber(TankT, n) && mission::hasNumber(BirdT, n) && mission::hasNumber(vehicles, n);
}

bool GameplayScriptNew::missionPlayable(int m) const {
  return mission::hasNumber(spawnP, m) && mission::hasNumber(levels, m);
}

GameObject& GameplayScriptNew::playerObjectFor(int robotNumber) {
  // The respawn passes the stored number as it stands, so it is tested again here. Index 0 is a
  // sound fallback because the outcome component's scene check refuses an empty 'vehicles' list.
  if (!mission::hasNumber(vehicles, robotNumber)) {
    Debug::logWarning("mission: " + displayName() + ": stored \"SelectedBus\" " + std::to_string(robotNumber) +
                      " has no entry in 'vehicles'; using robot 1");
    robotNumber = 1;
  }
  return *mission::entryAt(vehicles, robotNumber - 1, "vehicles");
}

// The endless run has no total to reach: its counter shows the enemies destroyed so far.
void GameplayScriptNew::showCounter() {
  // With 2 destroyed out of 8 this shows "2/8" in a mission and "2" in the endless run.
  chkpointCount->setText(endless ? std::to_string(chkpoint)
                                 : std::to_string(chkpoint) + "/" + std::to_string(totalPlayer));
}

void GameplayScriptNew::OnEnable() {
  chkpoint = 0;
  // The test values overwrite the stored choice before it is read below, and they stay in the
  // store after the mission.
  if (TestingMood) {
    Prefs::setInt("SelectedMode", TestingModeNo);
    Prefs::setInt("CurrentLevel", TestingLevelNo);
    Prefs::setInt("SelectedBus", TestingVehicleNo);
  }
  int n = Prefs::getInt("SelectedBus", 1);
  levelNo = Prefs::getInt("CurrentLevel", 1);

  // A stored number this scene cannot play (an older install, a hand-edited store) would index
  // past the scene's lists; play the first mission or robot instead and keep the stored value.
  std::string fallback;
  // Robot and mission fall back separately, and their texts are joined into one warning. Since the
  // store keeps the bad number, later code that reads it again needs its own check, as
  // playerObjectFor and GameComplete have.
  if (!robotPlayable(n)) {
    fallback =
        "stored \"SelectedBus\" " + std::to_string(n) + " has no skin textures or player object here; playing robot 1";
    n = 1;
  }
  if (!missionPlayable(levelNo)) {
    if (!fallback.empty()) fallback += "; ";
    fallback += "stored \"CurrentLevel\" " + std::to_string(levelNo) +
                " has no spawn point or enemy group here; playing mission 1";
    levelNo = 1;
  }
  if (!fallback.empty()) Debug::logWarning("mission: " + displayName() + ": " + fallback);

  // Any stored mode other than 2 plays the numbered mission. levelNo is made valid before this
  // point even for the endless run, because the group and spawn lookups below use it in both
  // modes.
  endless = Prefs::getInt("SelectedMode", 1) == 2;
  if (endless && !endlessRun) {
    Debug::logWarning("mission: " + displayName() +
                      ": \"SelectedMode\" is 2 but this scene has no endless run ('endlessRun' is not set); playing "
                      "mission " +
                      std::to_string(levelNo));
    endless = false;
  }

  Debug::log("CurrentBus" + std::to_string(n));
  // The journal receives the numbers after the fallbacks, which can differ from the stored ones.
  mission::journal().played.push_back({levelNo, n, endless});

  const int skin = n - 1;
  // The material is changed in place through its shared pointer, so whatever draws with the same
  // Material object takes on the new skin.
  auto material = [](std::shared_ptr<Material>& m, const char* what) -> Material& {
    if (!m) throwMissingReference(std::string("material '") + what + "' is not set");
    return *m;
  };
  material(RobotGun, "RobotGun").mainTexture = mission::entryAt(RobotGunT, skin, "RobotGunT");
  material(Robot, "Robot").mainTexture = mission::entryAt(RobotT, skin, "RobotT");
  material(RobotHead, "RobotHead").mainTexture = mission::entryAt(RobotHeadTex, skin, "RobotHeadTex");
  material(Tank, "Tank").mainTexture = mission::entryAt(TankT, skin, "TankT");
  material(Bird, "Bird").mainTexture = mission::entryAt(BirdT, skin, "BirdT");

  // The chosen mission's group is switched off too; EnemyActive brings back that one alone.
  for (auto& group : levels) group->setActive(false);

  levelText->setText(endless ? std::string("ENDLESS") : "MISSION " + std::to_string(levelNo));

  // The total is the number of direct children of the mission's group, so one more object placed
  // directly under it raises the count needed to win by one.
  totalPlayer = mission::entryAt(levels, levelNo - 1, "levels")->transform().childCount();
  showCounter();

  // The spawn pose is also the checkpoint that a revive returns to.
  Transform& spawn = *mission::entryAt(spawnP, levelNo - 1, "spawnP");
  Transform& player = mission::entryAt(vehicles, 0, "vehicles")->transform();
  const Vector3 spawnPosition = spawn.position();
  const Quaternion spawnRotation = spawn.rotation();
  player.setPosition(spawnPosition);
  GameCompletFailScript::chkPointP = spawnPosition;
  // A spawn rotation that is no unit quaternion is not applied; the player keeps its own rotation
  // and that becomes the checkpoint's. The spawn position is used in both cases.
  if (math::isUnitQuaternion(spawnRotation)) {
    player.setRotation(spawnRotation);
    GameCompletFailScript::chkPointR = spawnRotation;
  } else {
    GameCompletFailScript::chkPointR = player.rotation();
  }
  // This has to follow the placement above: Begin moves the player to the run's own start and
  // overwrites the checkpoint, and the other order would put the player back at the mission's
  // spawn point.
  if (endless) endlessRun->Begin(player.gameObject());

  // 1 enables the music and 2 disables it, while any other stored value leaves the source as the
  // scene has it. An unset key reads as 1 here and never reaches the second test.
  if (Prefs::getInt("Music", 1) == 1) {
    music->setEnabled(true);
  } else if (Prefs::getInt("Music", 0) == 2) {
    music->setEnabled(false);
  }

  // isGameComplete is static and outlives the scene, so without this a new mission would begin
  // already marked as ended.
  isGameComplete = false;
  isControlPressed = false;
  isRight = false;
  isLeft = false;
  fly = false;

  HideGameButtons();
}

void GameplayScriptNew::Update() {
  // The back key pauses a mission in play; over an outcome dialog a pause dialog would open beneath
  // it (and its resume would restart time behind the outcome), so there it does nothing.
  if (Input::backKeyDown() && outcome_ != Outcome::Shown) PauseButtonClicked();
  // The turn is 55 degrees per second, so a frame of 0.02 s turns the car by 1.1 degrees. With
  // both sides held the two steps cancel out, and at time scale 0 nothing turns.
  if (isLeft && fly) {
    Transform& t = Car->transform();
    Vector3 e = t.localEulerAngles();
    t.setLocalEulerAngles(Vector3(e.x, e.y + Time::deltaTime() * -55.0f, e.z));
  }
  if (isRight && fly) {
    Transform& t = Car->transform();
    Vector3 e = t.localEulerAngles();
    t.setLocalEulerAngles(Vector3(e.x, e.y + Time::deltaTime() * 55.0f, e.z));
  }
}

// The endless run's enemies come with its tiles; no mission group joins them.
void GameplayScriptNew::EnemyActive() {
  if (endless) return;
  mission::entryAt(levels, levelNo - 1, "levels")->setActive(true);
}

// chkpoint is not raised here; the method shows and compares the value it finds, so the count has
// to be updated before the call.
void GameplayScriptNew::countchkpoint() {
  Debug::log("chkpoint" + std::to_string(chkpoint));
  showCounter();
  // The win starts on equality alone: with a total of 8, counts of 7 and 9 start nothing.
  if (!endless && chkpoint == totalPlayer) {
    GameCompleteforAdsCalling();
    HideGameButtons();
  }
}

void GameplayScriptNew::offImage() { image->setActive(false); }

void GameplayScriptNew::LeftButtonDown() {
  // Outside flight a press acts as a release, which also clears a flag left over from an earlier
  // flight.
  if (!fly) {
    LeftButtonUp();
    return;
  }
  isControlPressed = true;
  isLeft = true;
}

void GameplayScriptNew::LeftButtonUp() {
  isControlPressed = false;
  isLeft = false;
}

void GameplayScriptNew::RightButtonDown() {
  // The same rule as for the left button: the right flag can only be set while fly is true.
  if (!fly) {
    RightButtonUp();
    return;
  }
  isControlPressed = true;
  isRight = true;
}

void GameplayScriptNew::RightButtonUp() {
  isControlPressed = false;
  isRight = false;
}

// Outside flight the input is replaced by 0. The field keeps its last value until the next call,
// so the end of a flight alone does not reset it.
void GameplayScriptNew::VerticalMovement(float accel) { downSpinner = fly ? accel : 0.0f; }

void GameplayScriptNew::HorizontalMovement(float steer) { steerSpinner = fly ? steer : 0.0f; }

void GameplayScriptNew::HideGameButtons() {
  for (auto& b : GameButtons) b->setActive(false);
}

void GameplayScriptNew::ShowGameButtons() {
  for (auto& b : GameButtons) b->setActive(true);
}

void GameplayScriptNew::PauseButtonClicked() {
  mission::playClickSound(*this, 1);
  HideGameButtons();
  ShowpauseDia->setActive(true);
  mission::requestInterstitial(*this);
  // Nothing in this class sets the time scale back to 1; the outcome component's restart, home and
  // next buttons do so before they load a scene.
  Time::setTimeScale(0);
}

void GameplayScriptNew::SpeedUp() {
  // The speed buttons work only off the ground; on it the press is dropped before the car script
  // is looked up.
  if (vehicleControllerScript::OnGround) return;
  scene().findFirst<MoveCarScript>()->SpeedUpCar();
}

void GameplayScriptNew::SpeedDown() {
  if (vehicleControllerScript::OnGround) return;
  scene().findFirst<MoveCarScript>()->SpeedDownCar();
}

// First stage of a failure, reached from the fall into water, the no-thanks button and the end of
// the revive countdown. The flag set here also tells the enemies to hold fire during the wait.
void GameplayScriptNew::GameFailforAdsCalling() {
  Debug::log("fail");
  HideGameButtons();
  isGameComplete = true;
  // End returns at once when the run is already over, so a second report of the failure does not
  // record the distance twice.
  if (endless) endlessRun->End();
  // Only Playing moves on to Ending. A late call while the dialog is up leaves Shown in place, and
  // with it the block on the back key.
  if (outcome_ == Outcome::Playing) outcome_ = Outcome::Ending;
  withdrawRevive();
  invoke("GameFail", 3.0f);
}

// First stage of a win. countchkpoint does not start it in the endless run, so there is no
// distance to close here.
void GameplayScriptNew::GameCompleteforAdsCalling() {
  Debug::log("complete");
  HideGameButtons();
  isGameComplete = true;
  if (outcome_ == Outcome::Playing) outcome_ = Outcome::Ending;
  withdrawRevive();
  invoke("GameComplete", 3.0f);
}

// Once an outcome is under way the revive is no alternative any more; its panel (and its countdown
// label) would otherwise stay open under the outcome dialog.
void GameplayScriptNew::withdrawRevive() {
  // The outcome component is looked for on this same object; when there is none, no revive panel
  // has to be closed and the outcome goes on.
  if (auto outcome = getComponent<GameCompletFailScript>()) outcome->withdrawRevive();
}

void GameplayScriptNew::GameFail() {
  // The music stops and the fail sound plays only when the setting is 1 or unset; otherwise both
  // sources are left alone.
  if (Prefs::getInt("Music", 1) == 1) {
    music->stop();
    fail->play();
  }
  ++mission::journal().lost;
  // Set together with the dialog, this makes Update ignore the back key from now on.
  outcome_ = Outcome::Shown;
  GameFailDialog->setActive(true);
  mission::requestInterstitial(*this);
  Time::setTimeScale(0);
}

void GameplayScriptNew::GameComplete() {
  if (Prefs::getInt("Music", 1) == 1) {
    music->stop();
    complete->play();
  }
  const int unlocked = mission::storedUnlockedCount();
  // The played mission is read from the store again and tested again. If 12 is stored and the
  // scene has 10 missions, levelNo is 1 and the reward is the one for mission 1.
  int played = Prefs::getInt("CurrentLevel", 1);
  // A stored mission the set-up could not play (it played mission 1 instead) must not pay a reward
  // for a mission never played, nor a negative one that takes cash away.
  if (!missionPlayable(played)) played = levelNo;
  // Mission 3 pays 1500, on a replay as well. The product is formed in 64 bits so that a large
  // mission number cannot overflow before saturate sees it.
  AdCash(mission::saturate(std::int64_t{played} * 500));
  // Only a win in the newest unlocked mission opens another: with 4 unlocked, winning mission 4
  // stores 5, while winning mission 2 leaves 4.
  if (played == unlocked) Prefs::setInt("totalLevels", mission::saturate(std::int64_t{unlocked} + 1));
  mission::journal().won.push_back(played);
  outcome_ = Outcome::Shown;
  GameCompleteDialog->setActive(true);
  mission::requestInterstitial(*this);
  Time::setTimeScale(0);
}

// The label shows this reward alone, not the new balance.
void GameplayScriptNew::AdCash(int cash) {
  RewardCashText->setText(std::to_string(cash));
  // The stored balance is widened before the addition: 2147483000 plus 1500 would already exceed
  // an int.
  Prefs::setInt("UserCash", mission::saturate(std::int64_t{Prefs::getInt("UserCash", 0)} + cash));
}

}  // namespace tri
