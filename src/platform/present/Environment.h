#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

class Scene;

// The look of a scene's world: one sun, the sky, the ambient light and the fog. A window draws with the
// first enabled Environment on an active object in scene order; a scene without one gets a clear
// midday (the defaults below). Colours are as seen on screen (sRGB display values, like every colour in
// scene files); the renderer does its lighting in linear light. Headless runs only keep the values.
class Environment : public Behaviour {
 public:
  glm::vec3 sunDirection{0.35f, -0.8f, 0.45f};  // the way the sunlight travels (world frame); any length > 0
  Color sunColor{1.0f, 0.96f, 0.88f, 1};
  float sunIntensity = 1.0f;                // multiplies sunColor; 0 = no sun, >= 0
  Color skyTop{0.32f, 0.55f, 0.88f, 1};     // the sky straight up
  Color skyHorizon{0.78f, 0.87f, 0.96f, 1}; // the sky at the horizon (and below it)
  Color groundColor{0.42f, 0.38f, 0.32f, 1};// ambient light from below (hemisphere light's lower half)
  float ambientIntensity = 0.55f;           // multiplies the hemisphere ambient (sky above, ground below); >= 0
  Color fogColor{0, 0, 0, 0};               // alpha 0 (the default): the fog takes skyHorizon
  float fogStart = 60;                      // metres from the camera where fog begins; >= 0
  float fogEnd = 380;                       // metres where fog hides everything; > fogStart

  static void describe(Describe<Environment>& d);

  // The environment a window draws `scene` with: the first enabled one on an active object, else null.
  static const Environment* active(const Scene& scene);
  // fogColor, or skyHorizon when fogColor is left unset (alpha 0).
  Color effectiveFogColor() const { return fogColor.a > 0 ? fogColor : skyHorizon; }

 private:
  bool checkScene(std::string& error);
};

}  // namespace tri
