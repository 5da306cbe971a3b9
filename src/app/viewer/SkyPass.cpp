#include "app/viewer/SkyPass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "app/viewer/Shaders.h"

namespace tri::viewer {

namespace {

// How far below the horizon the sky is drawn, as the sine of the angle: beyond it the shader's colour
// stays within 0.6 % of belowColor.
constexpr float kBelowHorizon = 0.35f;

// The shaders' display transform (Shaders.cpp, toDisplay), for the colour the picture is cleared to.
glm::vec3 toDisplay(glm::vec3 c) {
  c = glm::max(c, glm::vec3(0.0f));
  c = glm::clamp((c * (2.51f * c + 0.03f)) / (c * (2.43f * c + 0.59f) + 0.14f), 0.0f, 1.0f);
  glm::vec3 s = glm::sqrt(c);
  return 1.0078443f * s + 0.0675626f * glm::sqrt(s) - 0.0772746f * c;
}

}  // namespace

glm::vec3 SkyPass::belowColor(const Lighting& l) {
  // The sky shader's colour below the horizon once its gradient there has run out.
  return toDisplay(l.ground * 0.6f + l.fogColor * 0.4f);
}

SkyPass::SkyPass() {
  const ShaderStages& s = skyShader();
  program_ = buildProgram(glslSource(s.vertex, GlslTarget::Core330).c_str(),
                          glslSource(s.fragment, GlslTarget::Core330).c_str(), s.name);
  auto loc = [&](const char* n) { return glGetUniformLocation(program_, n); };
  inverse_ = loc("uInverseViewProjection");
  sunDir_ = loc("uSunDirection");
  sunColor_ = loc("uSunColor");
  skyTop_ = loc("uSkyTop");
  skyHorizon_ = loc("uSkyHorizon");
  ground_ = loc("uGround");
  fogColor_ = loc("uFogColor");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 2 * 8, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
}

SkyPass::~SkyPass() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteProgram(program_);
}

int SkyPass::draw(const RenderFrame& frame, const FrameMatrices& m) {
  const Lighting& l = frame.lighting;
  glUseProgram(program_);
  glm::mat4 inv = glm::inverse(m.viewProjection);
  // The view ray of a point of the screen (as the vertex stage makes it) is affine in the point, so the
  // screen's part whose rays look at most kBelowHorizon below the horizon is the screen clipped by one
  // line: ray.y >= -kBelowHorizon * |ray|, made safe by the longest ray (at a corner).
  auto ray = [&](glm::vec2 p) {
    glm::vec4 far = inv * glm::vec4(p, 1.0f, 1.0f), near = inv * glm::vec4(p, -1.0f, 1.0f);
    return glm::vec3(far) / far.w - glm::vec3(near) / near.w;
  };
  const glm::vec2 screen[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  float longest = 0;
  float side[4];
  for (int i = 0; i < 4; ++i) longest = std::max(longest, glm::length(ray(screen[i])));
  for (int i = 0; i < 4; ++i) side[i] = ray(screen[i]).y + kBelowHorizon * longest;
  glm::vec2 polygon[8];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    if (side[i] >= 0) polygon[n++] = screen[i];
    if ((side[i] >= 0) != (side[j] >= 0)) {
      float t = side[i] / (side[i] - side[j]);
      polygon[n++] = screen[i] + (screen[j] - screen[i]) * t;
    }
  }
  if (n < 3 || !std::isfinite(longest)) return 0;
  glUniformMatrix4fv(inverse_, 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(sunDir_, 1, glm::value_ptr(l.sunDirection));
  glUniform3fv(sunColor_, 1, glm::value_ptr(l.sunColor));
  glUniform3fv(skyTop_, 1, glm::value_ptr(l.skyTop));
  glUniform3fv(skyHorizon_, 1, glm::value_ptr(l.skyHorizon));
  glUniform3fv(ground_, 1, glm::value_ptr(l.ground));
  glUniform3fv(fogColor_, 1, glm::value_ptr(l.fogColor));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(glm::vec2) * static_cast<std::size_t>(n)), polygon);
  glDrawArrays(GL_TRIANGLE_FAN, 0, n);
  glDepthMask(GL_TRUE);
  return 1;
}

}  // namespace tri::viewer
