/*
 * Draws a frame's sprites as instances of one four-corner strip. The constructor ties the corner
 * buffer and the stream's buffer to one vertex array. Each draw() splits the sprites by their
 * additive flag, packs them into Instance records and sends each non-empty group through the same
 * stream, the blended group before the added one. The vectors are members so that their memory is
 * reused from frame to frame.
 */
#include "app/viewer/ParticlePass.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "app/viewer/Shaders.h"

namespace tri::viewer {

ParticlePass::ParticlePass() {
  const ShaderStages& s = spriteShader();
  program_ = buildProgram(glslSource(s.vertex, GlslTarget::Core330).c_str(),
                          glslSource(s.fragment, GlslTarget::Core330).c_str(), s.name);
  auto loc = [&](const char* n) { return glGetUniformLocation(program_, n); };
  viewProj_ = loc("uViewProjection");
  right_ = loc("uCameraRight");
  up_ = loc("uCameraUp");
  camera_ = loc("uCameraPosition");
  additive_ = loc("uAdditive");
  fogColor_ = loc("uFogColor");
  fogRange_ = loc("uFogRange");
  // The corner order suits a triangle strip: the first three make one triangle and the last three
  // the other.
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &quad_);
  glBindBuffer(GL_ARRAY_BUFFER, quad_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // The vertex array records the buffer bound at each glVertexAttribPointer call, so the stream's
  // buffer must be bound before the inst() calls. Attribute 0 stays tied to quad_.
  glBindBuffer(GL_ARRAY_BUFFER, stream_.buffer());
  auto stride = static_cast<GLsizei>(sizeof(Instance));
  auto inst = [&](GLuint l, std::size_t offset) {
    glEnableVertexAttribArray(l);
    glVertexAttribPointer(l, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    // A divisor of 1 moves the attribute on once per instance; the corners, without one, advance
    // per vertex.
    glVertexAttribDivisor(l, 1);
  };
  inst(1, offsetof(Instance, positionSize));
  inst(2, offsetof(Instance, axisRotation));
  inst(3, offsetof(Instance, color));
  glBindVertexArray(0);
}

ParticlePass::~ParticlePass() {
  // Only the names created directly here are deleted; stream_ is destroyed after this body.
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &quad_);
  glDeleteProgram(program_);
}

int ParticlePass::draw(const RenderFrame& frame, const FrameMatrices& m) {
  // Leaves before any GL state is touched.
  if (frame.sprites.empty()) return 0;
  covering_.clear();
  light_.clear();
  order_.clear();
  auto make = [](const Sprite& s) {
    return Instance{{s.position.x, s.position.y, s.position.z, s.size},
                    {s.axis.x, s.axis.y, s.axis.z, s.rotation},
                    {s.color.r, s.color.g, s.color.b, s.color.a}};
  };
  for (std::size_t i = 0; i < frame.sprites.size(); ++i) {
    const Sprite& s = frame.sprites[i];
    if (s.additive)
      light_.push_back(make(s));
    else
      order_.emplace_back(glm::dot(s.position - frame.cameraPosition, frame.cameraForward), i);
  }
  std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [d, i] : order_) covering_.push_back(make(frame.sprites[i]));

  glm::mat3 camera = glm::transpose(glm::mat3(frame.view));  // view's rows are the camera's axes
  glm::vec3 right = camera[0], up = camera[1];
  glUseProgram(program_);
  glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(m.viewProjection));
  glUniform3fv(right_, 1, glm::value_ptr(right));
  glUniform3fv(up_, 1, glm::value_ptr(up));
  glUniform3fv(camera_, 1, glm::value_ptr(frame.cameraPosition));
  glUniform3fv(fogColor_, 1, glm::value_ptr(frame.lighting.fogColor));
  glUniform2f(fogRange_, frame.lighting.fogStart, frame.lighting.fogEnd);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Sprites are still hidden by nearer scene surfaces, but must not hide one another through the
  // depth buffer.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBindVertexArray(vao_);
  int calls = 0;
  if (!covering_.empty()) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1f(additive_, 0.0f);
    stream_.upload(covering_.data(), covering_.size() * sizeof(Instance));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(covering_.size()));
    ++calls;
  }
  if (!light_.empty()) {
    glBlendFunc(GL_ONE, GL_ONE);
    glUniform1f(additive_, 1.0f);
    // Refilling the stream here doesn't disturb the first group: GL carries out the commands in
    // order, so that draw reads the earlier contents.
    stream_.upload(light_.data(), light_.size() * sizeof(Instance));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(light_.size()));
    ++calls;
  }
  glDisable(GL_BLEND);
  // Depth writes must come back on, since clearing the depth buffer obeys this mask too.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  return calls;
}

}  // namespace tri::viewer
