#include "app/viewer/OpaquePass.h"

#include <glm/gtc/type_ptr.hpp>

#include "app/viewer/Shaders.h"

namespace tri::viewer {

OpaquePass::OpaquePass() {
  const ShaderStages& s = litShader();
  program_ = buildProgram(glslSource(s.vertex, GlslTarget::Core330).c_str(),
                          glslSource(s.fragment, GlslTarget::Core330).c_str(), s.name);
  auto loc = [&](const char* n) { return glGetUniformLocation(program_, n); };
  viewProj_ = loc("uViewProjection");
  lightViewProj_ = loc("uLightViewProjection");
  texture_ = loc("uTexture");
  shadowMap_ = loc("uShadowMap");
  shadowTexel_ = loc("uShadowTexel");
  shadowOn_ = loc("uShadowOn");
  sunDir_ = loc("uSunDirection");
  sunColor_ = loc("uSunColor");
  skyTop_ = loc("uSkyTop");
  skyHorizon_ = loc("uSkyHorizon");
  ground_ = loc("uGround");
  ambient_ = loc("uAmbient");
  camera_ = loc("uCameraPosition");
  fogColor_ = loc("uFogColor");
  fogRange_ = loc("uFogRange");
}

OpaquePass::~OpaquePass() { glDeleteProgram(program_); }

int OpaquePass::draw(const std::vector<MeshBatch>& batches, const RenderFrame& frame, const FrameMatrices& m,
                     InstanceStream& stream, bool translucent) {
  int calls = 0;
  glUseProgram(program_);
  const Lighting& l = frame.lighting;
  glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(m.viewProjection));
  glUniformMatrix4fv(lightViewProj_, 1, GL_FALSE, glm::value_ptr(m.lightViewProjection));
  glUniform1i(texture_, 0);
  glUniform1i(shadowMap_, 1);
  glUniform1f(shadowTexel_, m.shadowTexel);
  glUniform1f(shadowOn_, m.shadows ? 1.0f : 0.0f);
  glUniform3fv(sunDir_, 1, glm::value_ptr(l.sunDirection));
  glUniform3fv(sunColor_, 1, glm::value_ptr(l.sunColor));
  glUniform3fv(skyTop_, 1, glm::value_ptr(l.skyTop));
  glUniform3fv(skyHorizon_, 1, glm::value_ptr(l.skyHorizon));
  glUniform3fv(ground_, 1, glm::value_ptr(l.ground));
  glUniform1f(ambient_, l.ambient);
  glUniform3fv(camera_, 1, glm::value_ptr(frame.cameraPosition));
  glUniform3fv(fogColor_, 1, glm::value_ptr(l.fogColor));
  glUniform2f(fogRange_, l.fogStart, l.fogEnd);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m.shadowMap);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The world is left-handed (x right, y up, z forward): outward faces turn clockwise on screen.
  glFrontFace(GL_CW);
  if (translucent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  for (const MeshBatch& b : batches) {
    if (b.visible.empty()) continue;
    bool uploaded = false;
    for (const GpuMesh::Group& g : b.mesh->groups) {
      if ((g.translucent || b.translucent) != translucent || g.count == 0) continue;
      if (!uploaded) {
        stream.upload(b.visible.data(), b.visible.size() * sizeof(GpuInstance));
        glBindVertexArray(b.mesh->vao);
        uploaded = true;
      }
      glBindTexture(GL_TEXTURE_2D, g.texture ? g.texture : b.texture);
      if (g.doubleSided) glDisable(GL_CULL_FACE);
      glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(g.offset),
                              static_cast<GLsizei>(b.visible.size()));
      if (g.doubleSided) glEnable(GL_CULL_FACE);
      ++calls;
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  return calls;
}

}  // namespace tri::viewer
