#pragma once
// The renderer's shader programs, as one source per stage that compiles both as GLSL 3.30 core (desktop)
// and as GLSL ES 3.00 (browsers' WebGL2): the body is written to the rules of both (explicit float
// literals, no implicit conversions, precision declared in the ES prefix) and only the version line and
// the precision statements differ. No graphics context is needed to read them (tests check every
// source with an offline compiler).
#include <string>
#include <vector>

namespace tri::viewer {

enum class GlslTarget { Core330, Es300 };

struct ShaderStages {
  const char* name;
  const char* vertex;    // body without a #version line
  const char* fragment;
};

// The source of one stage for `target`: version line, precision, then `body`.
std::string glslSource(const char* body, GlslTarget target);

// Every program the renderer builds.
// Opaque and translucent surfaces: sun, shadow, hemisphere, fog. `textured` false: for surfaces without
// an image (the sample is left out); `shadowTaps` 1 or 4 filtered compares of the shadow map per pixel.
const ShaderStages& litShader(bool textured = true, int shadowTaps = 4);
const ShaderStages& shadowShader();   // depth only, from the sun
const ShaderStages& skyShader();      // gradient, sun disc, fog band at the horizon
const ShaderStages& spriteShader();   // particles and tracers
std::vector<const ShaderStages*> allShaders();  // every variant of every program

}  // namespace tri::viewer
