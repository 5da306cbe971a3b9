#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class Minimap;
class Image;
class GameplayScriptNew;
class OrbitCamera;
class FollowCamera;
class Animator;
class MoveCarScript;

// Switches the player between robot (form 0), tank (1) and bird (2). A start operation hides the
// current form and plays a transformation model at its place; the model's closing animation event
// calls the matching completion, which shows the new form where the old one stood and hands it
// the camera, the controls, the flight flag, the flight control and the minimap. Which form is in
// play is told by which form object and which model are active: there is no state variable.
class ControlSwitchScript : public Behaviour {
 public:
  Handle<Minimap> mapController;
  Handle<GameObject> PlayerActive;
  Handle<Image> TouchPad;
  Handle<GameplayScriptNew> myGameply;
  Handle<GameObject> CameraController;
  std::vector<Handle<GameObject>> AllControls;        // panels: 0 robot, 1 tank, 2 bird
  std::vector<Handle<GameObject>> AllVehicleSet;      // forms: 0 robot, 1 tank, 2 bird
  std::vector<Handle<GameObject>> AllTransformation;  // 0 robot->tank, 1 robot->bird, 2 tank->robot, 3 bird->robot

  static void describe(Describe<ControlSwitchScript>& d);

  void Start() override;

  void Tank();
  void Bird();
  void TankThirdPerson();
  void BirdThirdPerson();

  void TankMaking();
  void BirdMaking();
  void TankThirdPersonMaking();
  void BirdThirdPersonMaking();

  // Straight back to the robot without a transformation (a revive): the hand-over of the set-up,
  // with every transformation model hidden, the flight control off and the minimap on the robot.
  void backToRobot();

 private:
  void RotationSet();
  void Rotation();

  enum class Arrival { Robot, Tank, Bird };
  void beginChange(int leavingForm, int model);
  void completeChange(int model, int arrivingForm, int leftForm, Arrival arrival);

  GameObject& control(int i);
  GameObject& form(int i);
  GameObject& model(int i);
  OrbitCamera& orbitCamera();
  FollowCamera& followCamera();
  Animator& cameraAnimator();
  MoveCarScript& flightControl();

  // Refuses a scene that lacks what the operations reach by fixed position: list entries, the
  // camera rig's two cameras and animated first child, the bird's flight control.
  bool checkScene(std::string& error);
};

}  // namespace tri
