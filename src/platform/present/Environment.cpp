/*
 * Ties the world's look values to their scene field names, refuses values out of range, and picks
 * the environment that applies to a scene. `describe` registers `checkScene` as the validator, and
 * `active` takes the first enabled environment in the order the scene returns them.
 */
#include "platform/present/Environment.h"

#include <cmath>

#include "platform/core/Scene.h"

namespace tri {

void Environment::describe(Describe<Environment>& d) {
  d.field("sunDirection", &Environment::sunDirection)
      .field("sunColor", &Environment::sunColor)
      .field("sunIntensity", &Environment::sunIntensity)
      .field("skyTop", &Environment::skyTop)
      .field("skyHorizon", &Environment::skyHorizon)
      .field("groundColor", &Environment::groundColor)
      .field("ambientIntensity", &Environment::ambientIntensity)
      .field("fogColor", &Environment::fogColor)
      .field("fogStart", &Environment::fogStart)
      .field("fogEnd", &Environment::fogEnd)
      .validate(&Environment::checkScene);
}

const Environment* Environment::active(const Scene& scene) {
  for (Environment* e : scene.findAll<Environment>())
    if (e->enabled()) return e;
  return nullptr;
}

bool Environment::checkScene(std::string& error) {
  // The comparisons here and below are negated so that NaN, which fails every comparison, is
  // refused as well.
  if (!(glm::length(sunDirection) > 1e-4f)) {
    error = "field 'sunDirection' must be a direction (not zero)";
    return false;
  }
  if (!(sunIntensity >= 0) || !(ambientIntensity >= 0)) {
    // With both intensities bad, the message names sunIntensity.
    error = std::string("field '") + (sunIntensity >= 0 ? "ambientIntensity" : "sunIntensity") + "' must be >= 0";
    return false;
  }
  if (!(fogStart >= 0) || !(fogEnd > fogStart)) {
    error = "fields 'fogStart' and 'fogEnd' must be metres with 0 <= fogStart < fogEnd";
    return false;
  }
  return true;
}

}  // namespace tri
