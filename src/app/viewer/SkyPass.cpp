#include "app/viewer/SkyPass.h"

#include <glm/gtc/type_ptr.hpp>

#include "app/viewer/Shaders.h"

namespace tri::viewer {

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
  const float corners[6] = {-1, -1, 3, -1, -1, 3};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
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
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  return 1;
}

}  // namespace tri::viewer
