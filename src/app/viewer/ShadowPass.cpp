/*
 * Renders scene depth from the sun into a square texture that a later pass samples with hardware
 * depth comparison. The constructor builds the depth-only program, texture and framebuffer.
 * lightMatrix then works out the sun's box for a frame, and draw fills the map using the matrix it
 * is handed. Whatever samples the map must use that same matrix, or shadows land in the wrong
 * place. draw leaves its own viewport and face culling state behind, so the next pass has to set
 * both.
 */
#include "app/viewer/ShadowPass.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>

#include "app/viewer/Shaders.h"

namespace tri::viewer {

ShadowPass::ShadowPass(int size, float radius) : size_(size), radius_(radius) {
  const ShaderStages& s = shadowShader();
  program_ = buildProgram(glslSource(s.vertex, GlslTarget::Core330).c_str(),
                          glslSource(s.fragment, GlslTarget::Core330).c_str(), s.name);
  viewProjLoc_ = glGetUniformLocation(program_, "uViewProjection");
  glGenTextures(1, &depth_);
  glBindTexture(GL_TEXTURE_2D, depth_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // No mipmaps exist and the default minifying filter expects them, so it must be replaced.
  // Together with the compare mode below, linear filtering blends the results of neighbouring
  // comparisons rather than their depths.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
  // The framebuffer has no colour attachment, so drawing and reading colour are switched off;
  // desktop GL may otherwise report it as incomplete.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) throw std::runtime_error("viewer: the shadow map cannot be drawn into");
}

ShadowPass::~ShadowPass() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &depth_);
  glDeleteProgram(program_);
}

glm::mat4 ShadowPass::lightMatrix(const RenderFrame& frame) const {
  glm::vec3 dir = frame.lighting.sunDirection;
  glm::vec3 fwd = frame.cameraForward;
  fwd.y = 0;
  fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
  // Most of what is seen lies ahead of the camera: the box's centre sits there on the ground plane.
  glm::vec3 focus = frame.cameraPosition + fwd * (radius_ * 0.55f);
  // fwd is level, so focus.y equals the camera's height here and the result is half of it: a
  // camera at 10 gives 5.
  focus.y = std::min(focus.y, frame.cameraPosition.y) * 0.5f;
  // A sun almost straight overhead is nearly parallel to the Y axis, which would leave lookAtLH
  // without a usable sideways direction, so Z serves as up instead.
  glm::vec3 up = std::abs(dir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const float depth = 250;
  // The eye stays at the origin, making this a pure rotation. The texel grid therefore depends on
  // the sun alone, and snapping holds it still while the camera moves.
  glm::mat4 view = glm::lookAtLH(glm::vec3(0.0f), dir, up);
  // Snap the centre to whole texels in the light's frame.
  glm::vec3 c = glm::vec3(view * glm::vec4(focus, 1.0f));
  // With radius 64 and size 2048 a texel is 0.0625 wide, so c.x = 10.1 becomes 161 texels, or
  // 10.0625. Depth is not snapped, as it does not shift texels sideways.
  float texelSize = 2 * radius_ / static_cast<float>(size_);
  c.x = std::floor(c.x / texelSize) * texelSize;
  c.y = std::floor(c.y / texelSize) * texelSize;
  glm::mat4 proj = glm::orthoLH_NO(c.x - radius_, c.x + radius_, c.y - radius_, c.y + radius_, c.z - depth * 0.5f,
                                   c.z + depth * 0.5f);
  return proj * view;
}

int ShadowPass::draw(const std::vector<MeshBatch>& batches, MergedMesh& merged, const glm::mat4& lightViewProjection,
                     InstanceStream& stream) {
  int calls = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, size_, size_);
  // glClear obeys the depth mask, so writing must be enabled before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Both faces cast: thin parts (wings, plates) are not closed solids.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths slightly away from the sun, more on steep slopes, so lit surfaces do not
  // shadow themselves through rounding.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(program_);
  glUniformMatrix4fv(viewProjLoc_, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
  if (GLsizei count = merged.upload()) {
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, 1);
    ++calls;
  }
  for (const MeshBatch& b : batches) {
    if (b.casters.empty() || b.castersMerged) continue;
    stream.upload(b.casters.data(), b.casters.size() * sizeof(GpuInstance));
    glBindVertexArray(b.mesh->vao);
    // The groups of one mesh are contiguous in its index buffer: opaque ones go out in one call.
    GLsizei count = 0;
    std::size_t offset = 0;
    bool any = false;
    for (const GpuMesh::Group& g : b.mesh->groups) {
      if (g.translucent) continue;
      if (!any) offset = g.offset;
      // Offsets are bytes and an index takes 4. Groups at 0 (300 indices) and 1200 join into one
      // call; if the next opaque group starts at 1440 instead, the first 300 are drawn and a new
      // run begins there.
      if (any && offset + static_cast<std::size_t>(count) * 4 != g.offset) {
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(offset),
                                static_cast<GLsizei>(b.casters.size()));
        ++calls;
        offset = g.offset;
        count = 0;
      }
      count += g.count;
      any = true;
    }
    // The loop draws a run only when it meets a gap, so the last one is still pending here. A mesh
    // with only translucent groups draws nothing.
    if (any && count > 0) {
      glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(offset),
                              static_cast<GLsizei>(b.casters.size()));
      ++calls;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return calls;
}

}  // namespace tri::viewer
