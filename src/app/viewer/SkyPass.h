#pragma once
// The sky behind everything: a gradient from the horizon to the zenith with the sun's disc and glow, and
// a band of the fog's colour at the horizon so fogged ground meets it. Drawn after the opaque surfaces
// at the far plane, so only pixels nothing covered pay for it, and only over the part of the screen that
// looks less than 20 degrees below the horizon: further down the sky is one colour, the one the
// picture is cleared to (belowColor), so the pixels the ground covers there are not even depth-tested.
#include "app/viewer/RenderBatches.h"

namespace tri::viewer {

class SkyPass {
 public:
  SkyPass();
  ~SkyPass();
  SkyPass(const SkyPass&) = delete;
  SkyPass& operator=(const SkyPass&) = delete;
  int draw(const RenderFrame& frame, const FrameMatrices& m);  // draw calls made
  // The display colour of the sky well below the horizon.
  static glm::vec3 belowColor(const Lighting& lighting);

 private:
  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  GLint inverse_ = -1, sunDir_ = -1, sunColor_ = -1, skyTop_ = -1, skyHorizon_ = -1, ground_ = -1, fogColor_ = -1;
};

}  // namespace tri::viewer
