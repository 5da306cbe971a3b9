/*
 * Holds the scene text and the base fixture shared by the tests of form changes and of flight. A
 * test may edit the parsed scene, loads it, steps once so that the components start, and then
 * changes form by clicking the same buttons a player would, letting the model's clip run out. The
 * accessors search the current scene on each call and keep nothing, so they stay right after
 * another load. The names and the order of objects in the scene matter, because tests reach them
 * by path, by form number and by JSON index.
 */
#pragma once
// A small player rig driven through the real engine loop: a gameplay controller, the form switcher
// with robot, tank and bird, the four transformation models on the project's own animators, the
// camera rig, the minimap, the touch pad, the on-screen stick, form buttons and a few zones.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "forms/ControlSwitchScript.h"
#include "forms/GameplayJoystick.h"
#include "forms/MoveCarScript.h"
#include "mission/GameplayScriptNew.h"
#include "mission/vehicleControllerScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/Animator.h"
#include "platform/present/Camera.h"
#include "platform/present/ui/UI.h"
#include "platform/present/ui/UIGraphics.h"
#include "platform/readymade/FollowCamera.h"
#include "platform/readymade/Minimap.h"
#include "platform/readymade/OrbitCamera.h"
#include "support/EngineFixture.h"
#include "support/GameFlags.h"

namespace tri::test {

// Zones sit along the z axis; the robot starts at the origin inside GroundStart, which also holds a
// small fail zone and a pond. Tests that fly far turn the robot toward +x first, where no zone lies.
inline const char* kFormsScene = R"JSON({ "objects": [
  { "name": "GameController", "components": [ { "type": "GameplayScriptNew",
      "image": "Canvas/Banner", "chkpointCount": "Canvas/Counter", "levelText": "Canvas/Mission",
      "vehicles": ["Player/Robot"], "spawnP": ["SpawnPoint"], "levels": ["Enemies"],
      "RewardCashText": "Canvas/Reward", "GameButtons": [],
      "ShowpauseDia": "Canvas/PauseDialog", "GameCompleteDialog": "Canvas/CompleteDialog",
      "GameFailDialog": "Canvas/FailDialog", "music": "Audio/Music", "fail": "Audio/Fail",
      "complete": "Audio/Complete", "Car": "Player/Bird",
      "RobotGunT": ["asset:textures/RobotGun1.json"], "RobotT": ["asset:textures/Robot1.json"],
      "RobotHeadTex": ["asset:textures/RobotHead1.json"], "TankT": ["asset:textures/Tank1.json"],
      "BirdT": ["asset:textures/Bird1.json"],
      "RobotGun": "asset:materials/RobotGun.json", "Robot": "asset:materials/Robot.json",
      "RobotHead": "asset:materials/RobotHead.json", "Tank": "asset:materials/Tank.json",
      "Bird": "asset:materials/Bird.json" } ] },
  { "name": "AdsManager", "components": [ { "type": "AdsManager" } ] },
  { "name": "SpawnPoint" },
  { "name": "Enemies", "active": false },
  { "name": "Audio", "children": [
      { "name": "Music", "components": [ { "type": "AudioSource", "playOnAwake": false } ] },
      { "name": "Fail", "components": [ { "type": "AudioSource", "playOnAwake": false } ] },
      { "name": "Complete", "components": [ { "type": "AudioSource", "playOnAwake": false } ] } ] },
  { "name": "Player", "components": [ { "type": "ControlSwitchScript",
      "mapController": "Minimap", "PlayerActive": "Player/Tank", "TouchPad": "Canvas/TouchPad",
      "myGameply": "GameController", "CameraController": "CameraRig",
      "AllControls": ["Canvas/Controls/RobotPanel", "Canvas/Controls/TankPanel", "Canvas/Controls/BirdPanel"],
      "AllVehicleSet": ["Player/Robot", "Player/Tank", "Player/Bird"],
      "AllTransformation": ["Player/RobotToTank", "Player/RobotToBird", "Player/TankToRobot", "Player/BirdToRobot"] } ],
    "children": [
      { "name": "Robot", "tag": "Player", "components": [
          { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider", "center": [0, 1, 0], "size": [1, 2, 1] } ] },
      { "name": "Tank", "tag": "Player", "components": [
          { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider", "size": [2, 1, 3] } ] },
      { "name": "Bird", "tag": "Player", "components": [
          { "type": "MoveCarScript", "enabled": false, "MainCamera": "CameraRig/Main Camera", "speed": 5,
            "AccelerometerDialogue": "Canvas/Calibrate", "gameplayscript": "GameController" },
          { "type": "vehicleControllerScript", "myGameply": "GameController" },
          { "type": "Animator" },
          { "type": "BoxCollider", "isTrigger": true, "size": [2, 0.6, 1.6] },
          { "type": "Rigidbody", "mass": 20, "useGravity": false },
          { "type": "AudioSource", "playOnAwake": false } ],
        "children": [ { "name": "Body" }, { "name": "Wreck", "active": false }, { "name": "Trail" } ] },
      { "name": "RobotToTank", "active": false, "components": [
          { "type": "Animator", "controller": "asset:animators/RobotToTank.json" },
          { "type": "AnimationEventScript", "MyControlHandler": "Player" } ] },
      { "name": "RobotToBird", "active": false, "components": [
          { "type": "Animator", "controller": "asset:animators/RobotToBird.json" },
          { "type": "AnimationEventScript", "MyControlHandler": "Player" } ] },
      { "name": "TankToRobot", "active": false, "components": [
          { "type": "Animator", "controller": "asset:animators/TankToRobot.json" },
          { "type": "AnimationEventScript", "MyControlHandler": "Player" } ] },
      { "name": "BirdToRobot", "active": false, "components": [
          { "type": "Animator", "controller": "asset:animators/BirdToRobot.json" },
          { "type": "AnimationEventScript", "MyControlHandler": "Player" } ] } ] },
  { "name": "CameraRig", "components": [
      { "type": "OrbitCamera", "target": "Player/Robot" },
      { "type": "FollowCamera", "height": 5, "distance": 10 } ],
    "children": [ { "name": "Main Camera", "tag": "MainCamera", "components": [
      { "type": "Camera", "fieldOfView": 45 },
      { "type": "Animator", "controller": "asset:animators/CameraRig.json" } ] } ] },
  { "name": "Minimap", "components": [ { "type": "Minimap", "player": "Player/Robot" } ] },
  { "name": "Zones", "children": [
      { "name": "GroundStart", "tag": "Ground", "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [20, 20, 20] } ] },
      { "name": "GroundFar", "tag": "Ground", "position": [0, 0, 200], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [20, 20, 20] } ] },
      { "name": "FailInGround", "tag": "Fail", "position": [-6, 0, 0], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4] } ] },
      { "name": "Pond", "tag": "Water", "position": [0, 0, -6], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4] } ] },
      { "name": "Fail", "tag": "Fail", "position": [0, 0, 100], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [20, 20, 20] } ] },
      { "name": "Water", "tag": "Water", "position": [0, 0, -100], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [20, 20, 20] } ] },
      { "name": "Finish", "tag": "Finish", "position": [0, 0, -200], "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [20, 20, 20] } ] } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "TouchPad", "components": [ { "type": "RectLayout", "anchorMin": [0.5, 0, 0], "anchorMax": [1, 1, 0], "extraSize": [0, 0, 0] },
                                            { "type": "Image", "enabled": false }, { "type": "TouchPad" } ] },
      { "name": "Stick", "components": [ { "type": "RectLayout", "anchorOffset": [-400, -200, 0] }, { "type": "Image" },
                                         { "type": "GameplayJoystick", "gameplayController": "GameController" } ] },
      { "name": "Controls", "children": [
          { "name": "RobotPanel", "active": false, "children": [
              { "name": "TankButton", "components": [ { "type": "RectLayout", "anchorOffset": [500, 0, 0] }, { "type": "Image" },
                                                      { "type": "Button", "onClick": ["Player#ControlSwitchScript.Tank"] } ] },
              { "name": "BirdButton", "components": [ { "type": "RectLayout", "anchorOffset": [500, 150, 0] }, { "type": "Image" },
                                                      { "type": "Button", "onClick": ["Player#ControlSwitchScript.Bird"] } ] } ] },
          { "name": "TankPanel", "children": [
              { "name": "RobotButton", "components": [ { "type": "RectLayout", "anchorOffset": [500, 0, 0] }, { "type": "Image" },
                                                       { "type": "Button", "onClick": ["Player#ControlSwitchScript.TankThirdPerson"] } ] } ] },
          { "name": "BirdPanel", "children": [
              { "name": "RobotButton", "components": [ { "type": "RectLayout", "anchorOffset": [500, 0, 0] }, { "type": "Image" },
                                                       { "type": "Button", "onClick": ["Player#ControlSwitchScript.BirdThirdPerson"] } ] } ] } ] },
      { "name": "Calibrate" },
      { "name": "Banner" },
      { "name": "Counter", "components": [ { "type": "Text", "raycastTarget": false } ] },
      { "name": "Mission", "components": [ { "type": "Text", "raycastTarget": false } ] },
      { "name": "Reward", "components": [ { "type": "Text", "raycastTarget": false } ] },
      { "name": "PauseDialog", "active": false },
      { "name": "CompleteDialog", "active": false },
      { "name": "FailDialog", "active": false } ] }
] })JSON";

// Base class for the fixtures that use the rig. SetUp loads no scene, so that a test can first
// edit the JSON or set a static flag. The accessors below dereference what they find without a
// check, so a scene has to be loaded, and the path and component they name have to exist in it.
class FormsTest : public ::testing::Test {
 public:
  // A derived fixture that overrides this has to call it before it loads a scene, as both steps
  // prepare for the load.
  void SetUp() override {
    // Game flags held in statics, such as GameplayScriptNew::fly, outlive a scene and would carry
    // over from one test to the next. A test that wants a leftover flag has to set it after this
    // call and before loadScene.
    resetGameFlags();
    // The scene names its textures, materials and animator controllers by asset paths, so the
    // project's own folders have to be in place before the load. The clip lengths passed to
    // playModel below depend on these animators: when a clip gets longer, the number here has to
    // follow.
    for (const char* a : {"textures", "materials", "animators"}) f.copyProjectAsset(a);
  }

  // Parses the text anew on each call, so a test can erase or replace fields without affecting
  // another one. Edits by index rely on the order in the text: Player is objects[5] and CameraRig
  // is objects[6], so a new object belongs after them.
  static nlohmann::json sceneJson() { return nlohmann::json::parse(kFormsScene); }
  // The JSON is turned back into text, so an edited scene goes through the same loader as the
  // plain one. The default argument is evaluated at each call and gives the unedited scene.
  // Callers step once after this before they check the state of the forms.
  Scene& loadScene(const nlohmann::json& scene = sceneJson()) { return f.loadText(scene.dump()); }

  // The path starts at a root object. Inactive objects have to be found as well, because tests
  // call activeSelf() on hidden forms, panels and models.
  GameObject& object(const std::string& path) { return *f.scene().findPath(path); }
  // The numbers follow the order of AllVehicleSet: 0 is the robot, 1 the tank, and whatever else
  // is passed gives the bird. The tests use the same number for the matching control panel.
  GameObject& form(int i) { return object(i == 0 ? "Player/Robot" : i == 1 ? "Player/Tank" : "Player/Bird"); }
  // Takes the bare name, such as "RobotToTank", and looks under Player, where the four models sit
  // beside the three forms.
  GameObject& model(const char* name) { return object(std::string("Player/") + name); }
  ControlSwitchScript& switcher() { return *object("Player").getComponent<ControlSwitchScript>(); }
  GameplayScriptNew& gameplay() { return *object("GameController").getComponent<GameplayScriptNew>(); }
  // The scene has this component disabled on the bird, so its enabled() flag tells whether flight
  // control has been switched on, independently of whether the bird object is active.
  MoveCarScript& flight() { return *object("Player/Bird").getComponent<MoveCarScript>(); }
  // This camera and the follow camera sit on the same rig object, so it is their enabled() flags,
  // not the active state of the object, that show which of them is in use.
  OrbitCamera& orbit() { return *object("CameraRig").getComponent<OrbitCamera>(); }
  FollowCamera& follow() { return *object("CameraRig").getComponent<FollowCamera>(); }
  // Sits on the Main Camera child and not on the rig. Its bool "On" is expected to be true while a
  // model plays and false again once the new form stands.
  Animator& cameraAnimator() { return *object("CameraRig/Main Camera").getComponent<Animator>(); }
  // Returns the Image and not the TouchPad beside it, because the tests read the enabled flag of
  // the Image. The scene starts with it off, so finding it on proves that the set-up has run.
  Image& touchPad() { return *object("Canvas/TouchPad").getComponent<Image>(); }
  Minimap& minimap() { return *object("Minimap").getComponent<Minimap>(); }
  // Tests move the stick through its own holdAt and releaseStick, so they need no pointer position
  // on the canvas.
  GameplayJoystick& stick() { return *object("Canvas/Stick").getComponent<GameplayJoystick>(); }

  // Goes through the UI by path, so the onClick entry in the scene is tested along with the
  // operation it calls. A failed ASSERT leaves just this function: the caller carries on, and its
  // later checks may fail as a result of the first error.
  void click(const std::string& path) {
    std::string error;
    ASSERT_TRUE(UI::clickPath(f.scene(), path, &error)) << error;
  }
  // Runs the frames a transformation model needs: its clip's length plus a little.
  void playModel(float clipSeconds) { f.stepSeconds(clipSeconds + 0.05f); }
  // Has to start from the robot, as the button sits on the robot's panel, which is hidden in the
  // other forms. The clip lasts 2 s and playModel runs 2.05 s, three frames more at 1/60 s, so the
  // bird is in place on return.
  void toBird() {
    click("Canvas/Controls/RobotPanel/BirdButton");
    playModel(2);
  }
  // Starts from the bird, whose panel holds this button. The way back has its own model and clip,
  // also 2 s long.
  void birdToRobot() {
    click("Canvas/Controls/BirdPanel/RobotButton");
    playModel(2);
  }
  // Starts from the robot. This clip is shorter, 1.5 s, so 1.55 s are played. A test that wants to
  // look at the middle of the change calls click and steps by itself.
  void toTank() {
    click("Canvas/Controls/RobotPanel/TankButton");
    playModel(1.5f);
  }
  // Starts from the tank. Both panels call their button RobotButton, so the panel in the path
  // decides which operation runs.
  void tankToRobot() {
    click("Canvas/Controls/TankPanel/RobotButton");
    playModel(1.5f);
  }

  EngineFixture f;
  // Exists before SetUp runs, so errors logged while the scene loads count in log.errors() too.
  LogCapture log;
};

}  // namespace tri::test
