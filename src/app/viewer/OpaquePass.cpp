/*
 * Draws the lit surfaces with two variants of one shader, one sampling a texture and one not. Both
 * programs are built at construction and get the frame's uniforms at the start of every draw call.
 * That call then sets depth, culling and blending for the opaque or the see-through pass, draws
 * the merged mesh if there is one, and walks the batches in the order given, switching program
 * only when a group needs the other. Depth writes and blending are put back at the end.
 */
#include "app/viewer/OpaquePass.h"

#include <glm/gtc/type_ptr.hpp>

#include "app/viewer/Shaders.h"

namespace tri::viewer {

// A uniform the linked program does not use gets location -1, which GL ignores when a value is
// set.
OpaquePass::Program OpaquePass::build(bool textured, int shadowTaps) {
  const ShaderStages& s = litShader(textured, shadowTaps);
  Program p;
  p.id = buildProgram(glslSource(s.vertex, GlslTarget::Core330).c_str(),
                      glslSource(s.fragment, GlslTarget::Core330).c_str(), s.name);
  auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
  p.viewProj = loc("uViewProjection");
  p.lightViewProj = loc("uLightViewProjection");
  p.texture = loc("uTexture");
  p.shadowMap = loc("uShadowMap");
  p.shadowTexel = loc("uShadowTexel");
  p.shadowOn = loc("uShadowOn");
  p.shadowFade = loc("uShadowFade");
  p.sunDir = loc("uSunDirection");
  p.sunColor = loc("uSunColor");
  p.skyTop = loc("uSkyTop");
  p.skyHorizon = loc("uSkyHorizon");
  p.ground = loc("uGround");
  p.ambient = loc("uAmbient");
  p.camera = loc("uCameraPosition");
  p.fogColor = loc("uFogColor");
  p.fogRange = loc("uFogRange");
  return p;
}

OpaquePass::OpaquePass(int shadowTaps, GLuint white) : white_(white) {
  textured_ = build(true, shadowTaps);
  try {
    plain_ = build(false, shadowTaps);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the first program has
    // to be freed here.
    glDeleteProgram(textured_.id);
    throw;
  }
}

OpaquePass::~OpaquePass() {
  glDeleteProgram(textured_.id);
  glDeleteProgram(plain_.id);
}

// Uniform values belong to a program, so each of the two needs its own call. The program is left
// in use. Texture unit 0 is for the surface image and unit 1 for the shadow map.
void OpaquePass::setUniforms(const Program& p, const RenderFrame& frame, const FrameMatrices& m) {
  const Lighting& l = frame.lighting;
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(m.viewProjection));
  glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(m.lightViewProjection));
  if (p.texture >= 0) glUniform1i(p.texture, 0);
  glUniform1i(p.shadowMap, 1);
  glUniform1f(p.shadowTexel, m.shadowTexel);
  glUniform1f(p.shadowOn, m.shadows ? 1.0f : 0.0f);
  glUniform2f(p.shadowFade, m.shadowFade.x, m.shadowFade.y);
  glUniform3fv(p.sunDir, 1, glm::value_ptr(l.sunDirection));
  glUniform3fv(p.sunColor, 1, glm::value_ptr(l.sunColor));
  glUniform3fv(p.skyTop, 1, glm::value_ptr(l.skyTop));
  glUniform3fv(p.skyHorizon, 1, glm::value_ptr(l.skyHorizon));
  glUniform3fv(p.ground, 1, glm::value_ptr(l.ground));
  glUniform1f(p.ambient, l.ambient);
  glUniform3fv(p.camera, 1, glm::value_ptr(frame.cameraPosition));
  glUniform3fv(p.fogColor, 1, glm::value_ptr(l.fogColor));
  glUniform2f(p.fogRange, l.fogStart, l.fogEnd);
}

int OpaquePass::draw(const std::vector<MeshBatch>& batches, const std::vector<std::size_t>& order, MergedMesh* merged,
                     const RenderFrame& frame, const FrameMatrices& m, InstanceStream& stream, bool translucent) {
  int calls = 0;
  setUniforms(plain_, frame, m);
  // The textured program is set up last and so is the one in use, which is what the tracking
  // variable below starts from.
  setUniforms(textured_, frame, m);
  GLuint current = textured_.id;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m.shadowMap);
  // Back to unit 0, so that the texture binds in the loop do not replace the shadow map.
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
    // See-through surfaces are still tested against the opaque depth but do not write their own,
    // so they cannot hide one another.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  if (merged && !translucent) {
    // A count of zero means nothing was merged. Nothing here binds a vertex array, so the draw
    // relies on upload() leaving its own bound.
    if (GLsizei count = merged->upload()) {
      glUseProgram(plain_.id);
      current = plain_.id;
      glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, 1);
      ++calls;
    }
  }
  for (std::size_t index : order) {
    const MeshBatch& b = batches[index];
    // Merged batches are skipped in the opaque pass only; their see-through groups are still drawn
    // in the other one.
    if (b.visible.empty() || (!translucent && b.visibleMerged)) continue;
    bool uploaded = false;
    for (const GpuMesh::Group& g : b.mesh->groups) {
      // A see-through batch makes all its groups see-through, whatever their own flag says.
      if ((g.translucent || b.translucent) != translucent || g.count == 0) continue;
      // Instances are uploaded once per batch, and only when some group belongs to this pass.
      if (!uploaded) {
        stream.upload(b.visible.data(), b.visible.size() * sizeof(GpuInstance));
        glBindVertexArray(b.mesh->vao);
        uploaded = true;
      }
      GLuint texture = g.texture ? g.texture : b.texture;
      // A group without an image in a batch whose texture is the white one takes the plain
      // program, and no texture is bound for it.
      GLuint program = texture == white_ ? plain_.id : textured_.id;
      if (program != current) {
        glUseProgram(program);
        current = program;
      }
      if (program == textured_.id) glBindTexture(GL_TEXTURE_2D, texture);
      if (g.doubleSided) glDisable(GL_CULL_FACE);
      glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(g.offset),
                              static_cast<GLsizei>(b.visible.size()));
      if (g.doubleSided) glEnable(GL_CULL_FACE);
      ++calls;
    }
  }
  // Depth writes must be on again, since a later depth clear would have no effect while the mask
  // is off.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  return calls;
}

}  // namespace tri::viewer
