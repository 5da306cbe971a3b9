#pragma once
// Puts every process-wide game flag back to the value it has when the program starts. The game
// never does this (flags outlive scene loads on purpose); tests do it so that one test's mission
// cannot leak into the next.
#include "forms/MoveCarScript.h"
#include "forms/VehicleNitronew.h"
#include "menu/MainMenuScriptNew.h"
#include "mission/GameCompletFailScript.h"
#include "mission/GameplayScriptNew.h"
#include "mission/vehicleControllerScript.h"

namespace tri::test {

inline void resetGameFlags() {
  GameplayScriptNew::fly = false;
  GameplayScriptNew::isLeft = false;
  GameplayScriptNew::isRight = false;
  GameplayScriptNew::isControlPressed = false;
  GameplayScriptNew::isGameComplete = false;
  GameplayScriptNew::chkpoint = 0;
  vehicleControllerScript::OnGround = true;
  MoveCarScript::yInitialVal = 0;
  VehicleNitronew::NitroClicked = false;
  MainMenuScriptNew::NextClick = false;
  GameCompletFailScript::chkPointP = Vector3(0, 0, 0);
  GameCompletFailScript::chkPointR = Quaternion(0, 0, 0, 0);
}

}  // namespace tri::test
