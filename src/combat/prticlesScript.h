#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

// When a body tagged "bicycle" enters its trigger: switches to another camera and sets off the
// fireworks.
class prticlesScript : public Behaviour {
 public:
  std::vector<Handle<GameObject>> firew;  // the fireworks
  Handle<GameObject> cmra;                // the camera object to switch to
  Handle<GameObject> main;                // the main camera object to switch off; unset: the scene's main camera

  static void describe(Describe<prticlesScript>& d);
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace tri
