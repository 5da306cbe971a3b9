/*
 * Enters the ready-made behaviours into the type registry, each as a C++ class paired with a text
 * name and with Behaviour as its base. It holds no state of its own; the work is one function that
 * runs straight through the list.
 */
#include "platform/EngineModules.h"
#include "platform/core/Scene.h"
#include "platform/present/Input.h"
#include "platform/readymade/AimBehaviour.h"
#include "platform/readymade/DamageOnContact.h"
#include "platform/readymade/FollowCamera.h"
#include "platform/readymade/HealthController.h"
#include "platform/readymade/Joystick.h"
#include "platform/readymade/Minimap.h"
#include "platform/readymade/ObjectSwitch.h"
#include "platform/readymade/OrbitCamera.h"
#include "platform/readymade/PathMover.h"
#include "platform/readymade/PreferenceSwitch.h"
#include "platform/readymade/RobotWalker.h"
#include "platform/readymade/ScreenSized.h"
#include "platform/readymade/TouchOrbitCamera.h"
#include "platform/readymade/TouchPad.h"
#include "platform/readymade/VehicleController.h"
#include "platform/scene/SceneManager.h"

namespace tri {

// Registration happens only when this is called, not during static initialisation, so code that
// looks these types up by name has to run after it. The names are plain strings, independent of
// the class names: renaming a class leaves its registered name as it was, and changing a string
// changes the name the type is found by.
void registerReadymadeTypes() {
  TypeRegistry::add<ObjectSwitch, Behaviour>("ObjectSwitch");
  TypeRegistry::add<PreferenceSwitch, Behaviour>("PreferenceSwitch");
  TypeRegistry::add<TouchPad, Behaviour>("TouchPad");
  TypeRegistry::add<OrbitCamera, Behaviour>("OrbitCamera");
  TypeRegistry::add<FollowCamera, Behaviour>("FollowCamera");
  TypeRegistry::add<TouchOrbitCamera, Behaviour>("TouchOrbitCamera");
  TypeRegistry::add<AimBehaviour, Behaviour>("AimBehaviour");
  TypeRegistry::add<PathMover, Behaviour>("PathMover");
  TypeRegistry::add<Minimap, Behaviour>("Minimap");
  TypeRegistry::add<MinimapMarker, Behaviour>("MinimapMarker");
  TypeRegistry::add<ScreenSized, Behaviour>("ScreenSized");
  TypeRegistry::add<HealthController, Behaviour>("HealthController");
  TypeRegistry::add<DamageOnContact, Behaviour>("DamageOnContact");
  TypeRegistry::add<Joystick, Behaviour>("Joystick");
  TypeRegistry::add<RobotWalker, Behaviour>("RobotWalker");
  TypeRegistry::add<VehicleController, Behaviour>("VehicleController");
}

}  // namespace tri
