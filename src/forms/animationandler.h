#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace tri {

// The menu's transformation showcase: half a second after a request it shows the one showcase
// object that presents that change of form and hides the others.
class animationandler : public Behaviour {
 public:
  std::vector<Handle<GameObject>> All;  // 0 robot to bird, 1 bird to robot, 2 robot to tank, 3 tank to robot

  static void describe(Describe<animationandler>& d);

  void RobotToEagle();
  void EagletoRobot();
  void RobotToTank();
  void TankToRobot();

 private:
  void RobotToEagle1();
  void EagletoRobot1();
  void RobotToTank1();
  void TankToRobot1();
  void Off();
  void show(int index);
  bool checkScene(std::string& error);
};

}  // namespace tri
