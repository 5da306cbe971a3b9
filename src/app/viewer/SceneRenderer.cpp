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

// How far along the sun's direction a caster's shadow is followed to see whether it reaches the view.
constexpr float kShadowReach = 40;

bool insideLightBox(const glm::mat4& light, const DrawItem& item) {
  glm::vec3 lo, hi;
  transformBounds(light, item.boundsMin, item.boundsMax, lo, hi);
  return hi.x >= -1 && lo.x <= 1 && hi.y >= -1 && lo.y <= 1 && hi.z >= -1 && lo.z <= 1;
}

using Planes = std::array<glm::vec4, 6>;

// The view volume's planes from the combined matrix, each pointing inward.
Planes viewPlanes(const glm::mat4& viewProjection) {
  glm::mat4 m = glm::transpose(viewProjection);
  return {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
}

bool boxInside(const Planes& planes, glm::vec3 lo, glm::vec3 hi) {
  for (const glm::vec4& p : planes) {
    glm::vec3 far(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
    if (glm::dot(glm::vec3(p), far) + p.w < 0) return false;
  }
  return true;
}

// Whether the shadow of `item` can fall on anything seen: its box swept along the sunlight meets the view.
bool shadowReachesView(const Planes& view, glm::vec3 sun, const DrawItem& item) {
  glm::vec3 lo = item.boundsMin, hi = item.boundsMax;
  glm::vec3 step = sun * kShadowReach;
  return boxInside(view, glm::min(lo, lo + step), glm::max(hi, hi + step));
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
  opaque_ = std::make_unique<OpaquePass>(settings_.shadowTaps == 1 ? 1 : 4, textures_.white());
  sky_ = std::make_unique<SkyPass>();
  particles_ = std::make_unique<ParticlePass>();
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::batch(const RenderFrame& frame, const glm::mat4& light, float pixelsPerMetre) {
  for (MeshBatch& b : batches_) {
    b.visible.clear();
    b.casters.clear();
  }
  stats_ = {};
  const std::vector<DrawItem>& items = frame.items;
  // Nearest first (by the centre of each box), so that the batches' instances, and the batches in the
  // order of their nearest instance, hide what lies behind them before it is shaded.
  distance_.resize(items.size());
  byDistance_.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    distance_[i] = glm::length((items[i].boundsMin + items[i].boundsMax) * 0.5f - frame.cameraPosition);
    byDistance_[i] = i;
  }
  std::sort(byDistance_.begin(), byDistance_.end(),
            [&](std::size_t a, std::size_t b) { return distance_[a] < distance_[b]; });
  Planes view = viewPlanes(frame.projection * frame.view);
  for (std::size_t index : byDistance_) {
    const DrawItem& item = items[index];
    bool caster = settings_.shadows && item.castsShadow && insideLightBox(light, item) &&
                  (item.visible || shadowReachesView(view, frame.lighting.sunDirection, item));
    if (!item.visible && !caster) continue;
    const GpuMesh* mesh = &meshes_.primitive(item.shape);
    if (item.parts) {
      float radius = glm::length(item.boundsMax - item.boundsMin) * 0.5f;
      bool far = distance_[index] > radius && radius * pixelsPerMetre <= settings_.farPixels * distance_[index];
      mesh = far ? &meshes_.farModel(item.modelAsset, *item.parts) : &meshes_.model(item.modelAsset, *item.parts);
      if (far) ++stats_.farItems;
    }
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
    if (item.visible) {
      if (it->visible.empty()) it->nearest = distance_[index];
      it->visible.push_back(inst);
      stats_.triangles += mesh->triangles;
    }
    if (caster) {
      it->casters.push_back(inst);
      stats_.shadowTriangles += mesh->triangles;
      ++stats_.casters;
    }
  }
  if (getenv("TRI_DUMP")) {
    static int n = 0;
    if (++n == 100) {
      for (const DrawItem& it : items) fprintf(stderr, "item %s vis %d cast %d d %.1f size %.1f %.1f %.1f\n", it.parts ? "model" : "prim", it.visible, it.castsShadow, glm::length((it.boundsMin+it.boundsMax)*0.5f-frame.cameraPosition), it.boundsMax.x-it.boundsMin.x, it.boundsMax.y-it.boundsMin.y, it.boundsMax.z-it.boundsMin.z);
      for (const MeshBatch& b : batches_) fprintf(stderr, "batch tris %zu groups %zu vis %zu cast %zu near %.1f\n", b.mesh->triangles, b.mesh->groups.size(), b.visible.size(), b.casters.size(), b.nearest);
    }
  }
  order_.clear();
  for (std::size_t i = 0; i < batches_.size(); ++i)
    if (!batches_[i].visible.empty()) order_.push_back(i);
  std::sort(order_.begin(), order_.end(),
            [&](std::size_t a, std::size_t b) { return batches_[a].nearest < batches_[b].nearest; });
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
  batch(frame, m.lightViewProjection, frame.projection[1][1] * static_cast<float>(height) * 0.5f);

  if (settings_.shadows) {
    shadowCalls_ = shadow_->draw(batches_, m.lightViewProjection, stream_);
    drawCalls_ += shadowCalls_;
    glViewport(0, 0, width, height);
  }
  lap(times_.shadowMs);
  drawCalls_ += opaque_->draw(batches_, order_, frame, m, stream_, false);
  lap(times_.opaqueMs);
  drawCalls_ += sky_->draw(frame, m);
  lap(times_.skyMs);
  // See-through surfaces blend farthest first.
  std::reverse(order_.begin(), order_.end());
  drawCalls_ += opaque_->draw(batches_, order_, frame, m, stream_, true);
  lap(times_.translucentMs);
  drawCalls_ += particles_->draw(frame, m);
  lap(times_.particlesMs);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace tri::viewer
