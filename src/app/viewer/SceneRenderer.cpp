#include "app/viewer/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <glm/gtc/type_ptr.hpp>

#include "app/viewer/OpaquePass.h"
#include "app/viewer/ParticlePass.h"
#include "app/viewer/ShadowPass.h"
#include "app/viewer/SkyPass.h"
#include "platform/present/Texture.h"

namespace tri::viewer {

namespace {

using Clock = std::chrono::steady_clock;

bool insideLightBox(const glm::mat4& light, const DrawItem& item) {
  glm::vec3 lo, hi;
  transformBounds(light, item.boundsMin, item.boundsMax, lo, hi);
  return hi.x >= -1 && lo.x <= 1 && hi.y >= -1 && lo.y <= 1 && hi.z >= -1 && lo.z <= 1;
}

GpuInstance instanceOf(const DrawItem& item) {
  GpuInstance inst;
  std::copy_n(glm::value_ptr(item.model), 16, inst.model);
  // Normals follow the inverse transpose so that squashed boxes and spheres still light right.
  glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(item.model)));
  std::copy_n(glm::value_ptr(n), 9, inst.normal);
  inst.tint[0] = item.color.r;
  inst.tint[1] = item.color.g;
  inst.tint[2] = item.color.b;
  inst.tint[3] = item.color.a;
  inst.emissiveRoughness[0] = item.emissive.x;
  inst.emissiveRoughness[1] = item.emissive.y;
  inst.emissiveRoughness[2] = item.emissive.z;
  inst.emissiveRoughness[3] = item.roughness;
  inst.uvScale[0] = inst.uvScale[1] = 0;
  // A primitive with an image is a surface (ground, road, wall): its texture keeps its size in metres.
  if (!item.parts && item.texture && item.texture->file().extension() != ".json") inst.uvScale[0] = 4;
  return inst;
}

}  // namespace

InstanceStream::InstanceStream() { glGenBuffers(1, &buffer_); }
InstanceStream::~InstanceStream() { glDeleteBuffers(1, &buffer_); }

void InstanceStream::upload(const void* data, std::size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  if (bytes > capacity_) {
    capacity_ = std::max(bytes, capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

SceneRenderer::SceneRenderer(RendererSettings settings)
    : settings_(settings), meshes_(stream_.buffer(), textures_) {
  settings_.shadowMapSize = std::clamp(settings_.shadowMapSize, 256, 4096);
  shadow_ = std::make_unique<ShadowPass>(settings_.shadowMapSize, settings_.shadowRadius);
  opaque_ = std::make_unique<OpaquePass>();
  sky_ = std::make_unique<SkyPass>();
  particles_ = std::make_unique<ParticlePass>();
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::batch(const RenderFrame& frame, const glm::mat4& light) {
  for (MeshBatch& b : batches_) {
    b.visible.clear();
    b.casters.clear();
  }
  for (const DrawItem& item : frame.items) {
    bool caster = settings_.shadows && item.castsShadow && insideLightBox(light, item);
    if (!item.visible && !caster) continue;
    const GpuMesh* mesh = item.parts ? &meshes_.model(item.modelAsset, *item.parts) : &meshes_.primitive(item.shape);
    GLuint tex = textures_.get(item.texture);
    bool translucent = item.color.a < 0.999f;
    auto it = std::find_if(batches_.begin(), batches_.end(), [&](const MeshBatch& b) {
      return b.mesh == mesh && b.texture == tex && b.translucent == translucent;
    });
    if (it == batches_.end()) {
      MeshBatch b;
      b.mesh = mesh;
      b.texture = tex;
      b.translucent = translucent;
      it = batches_.insert(batches_.end(), std::move(b));
    }
    GpuInstance inst = instanceOf(item);
    if (item.visible) it->visible.push_back(inst);
    if (caster) it->casters.push_back(inst);
  }
}

void SceneRenderer::draw(RenderFrame& frame, int width, int height) {
  drawCalls_ = shadowCalls_ = 0;
  times_ = {};
  auto mark = Clock::now();
  auto lap = [&](double& into) {
    if (settings_.timePasses) glFinish();
    auto now = Clock::now();
    into = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
  };
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(0.02f, 0.02f, 0.03f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!frame.hasCamera) return;

  visible_ = cullToView(frame);
  FrameMatrices m;
  m.viewProjection = frame.projection * frame.view;
  m.lightViewProjection = shadow_->lightMatrix(frame);
  m.shadows = settings_.shadows;
  m.shadowMap = shadow_->depthTexture();
  m.shadowTexel = shadow_->texel();
  batch(frame, m.lightViewProjection);

  if (settings_.shadows) {
    shadowCalls_ = shadow_->draw(batches_, m.lightViewProjection, stream_);
    drawCalls_ += shadowCalls_;
    glViewport(0, 0, width, height);
  }
  lap(times_.shadowMs);
  drawCalls_ += opaque_->draw(batches_, frame, m, stream_, false);
  lap(times_.opaqueMs);
  drawCalls_ += sky_->draw(frame, m);
  lap(times_.skyMs);
  drawCalls_ += opaque_->draw(batches_, frame, m, stream_, true);
  lap(times_.translucentMs);
  drawCalls_ += particles_->draw(frame, m);
  lap(times_.particlesMs);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace tri::viewer
