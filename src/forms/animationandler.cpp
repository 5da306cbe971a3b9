/*
 * Shows one of the objects in All at a time, half a second after the request. A request schedules
 * its twin ending in 1, and that twin calls show() with a fixed index. The list is hidden as a
 * whole before one entry is activated.
 */
#include "forms/animationandler.h"

#include <string>

#include "platform/core/ListChecks.h"

namespace tri {

namespace {
constexpr float kDelay = 0.5f;
constexpr std::size_t kShowcases = 4;
}  // namespace

void animationandler::describe(Describe<animationandler>& d) {
  d.field("All", &animationandler::All)
      .validate(&animationandler::checkScene)
      .call("RobotToEagle", &animationandler::RobotToEagle)
      .call("EagletoRobot", &animationandler::EagletoRobot)
      .call("RobotToTank", &animationandler::RobotToTank)
      .call("TankToRobot", &animationandler::TankToRobot)
      .call("RobotToEagle1", &animationandler::RobotToEagle1)
      .call("EagletoRobot1", &animationandler::EagletoRobot1)
      .call("RobotToTank1", &animationandler::RobotToTank1)
      .call("TankToRobot1", &animationandler::TankToRobot1)
      .call("Off", &animationandler::Off);
}

bool animationandler::checkScene(std::string& error) {
  // Off() hides every entry, so each must be set, not only the four that are shown.
  return requireEntries(All, kShowcases, "All", error) && requireEntries(All, All.size(), "All", error);
}

// The twin is found by its text name, so this string and the one in describe() must change
// together.
void animationandler::RobotToEagle() { invoke("RobotToEagle1", kDelay); }
void animationandler::EagletoRobot() { invoke("EagletoRobot1", kDelay); }
void animationandler::RobotToTank() { invoke("RobotToTank1", kDelay); }
void animationandler::TankToRobot() { invoke("TankToRobot1", kDelay); }

// Indices 0 to 3 follow this order, which differs from the order of AllTransformation in
// ControlSwitchScript.
void animationandler::RobotToEagle1() { show(0); }
void animationandler::EagletoRobot1() { show(1); }
void animationandler::RobotToTank1() { show(2); }
void animationandler::TankToRobot1() { show(3); }

void animationandler::Off() {
  for (const auto& item : All) item->setActive(false);
}

void animationandler::show(int index) {
  // Asking for the entry already shown therefore switches it off and on again.
  Off();
  All[static_cast<std::size_t>(index)]->setActive(true);
}

}  // namespace tri
