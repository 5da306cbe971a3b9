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
// A caster smaller than this on screen (box radius in pixels) casts a shadow too small to be seen.
constexpr float kShadowMinPixels = 6;
// A caster smaller than this (box radius, metres) beyond the shadow distance casts none: a crowd far
// off. Larger ones (a building, a wall) may throw their shadow back towards the camera.
constexpr float kSmallCaster = 3;
// Boxes larger than this (radius, metres: the ground, a backdrop) go after everything in front of them,
// whatever the distance of their centre.
constexpr float kBackdropRadius = 30;
// A far version is worth a draw call of its own only when it saves at least this many triangles (or half).
constexpr std::size_t kFarSaving = 24;
// A mesh shown by at most this many renderers goes into the frame's merged mesh rather than a call.
constexpr std::size_t kMergeAtMost = 4;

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

MergedMesh::MergedMesh() {
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glGenBuffers(1, &identity_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  bindVertexAttributes();
  GpuInstance identity{};
  glm::mat4 one(1.0f);
  glm::mat3 n(1.0f);
  std::copy_n(glm::value_ptr(one), 16, identity.model);
  std::copy_n(glm::value_ptr(n), 9, identity.normal);
  std::fill_n(identity.tint, 4, 1.0f);
  identity.emissiveRoughness[3] = -1;
  glBindBuffer(GL_ARRAY_BUFFER, identity_);
  glBufferData(GL_ARRAY_BUFFER, sizeof identity, &identity, GL_STATIC_DRAW);
  bindInstanceAttributes();
  glBindVertexArray(0);
}

MergedMesh::~MergedMesh() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ebo_);
  glDeleteBuffers(1, &identity_);
}

void MergedMesh::clear() {
  vertices_.clear();
  indices_.clear();
}

void MergedMesh::add(const GpuMesh& mesh, const GpuInstance& instance) {
  glm::mat4 model = glm::make_mat4(instance.model);
  glm::mat3 normal = glm::make_mat3(instance.normal);
  auto base = static_cast<std::uint32_t>(vertices_.size());
  for (const BakedVertex& v : mesh.vertices) {
    BakedVertex w = v;
    glm::vec3 p = glm::vec3(model * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f));
    glm::vec3 n = normal * glm::vec3(v.normal[0], v.normal[1], v.normal[2]);
    for (int a = 0; a < 3; ++a) {
      w.position[a] = p[a];
      w.normal[a] = n[a];
      w.emissiveRoughness[a] += instance.emissiveRoughness[a];
    }
    for (int a = 0; a < 4; ++a) w.color[a] *= instance.tint[a];
    if (instance.emissiveRoughness[3] >= 0) w.emissiveRoughness[3] = instance.emissiveRoughness[3];
    vertices_.push_back(w);
  }
  for (const GpuMesh::Group& g : mesh.groups) {
    std::size_t first = g.offset / sizeof(std::uint32_t);
    for (std::size_t i = first; i < first + static_cast<std::size_t>(g.count) && i < mesh.indices.size(); ++i)
      indices_.push_back(base + mesh.indices[i]);
  }
}

GLsizei MergedMesh::upload() {
  glBindVertexArray(vao_);
  if (indices_.empty()) return 0;
  // Orphaned each frame: the driver need not wait for the last frame's draw to finish with it.
  std::size_t vbytes = vertices_.size() * sizeof(BakedVertex), ibytes = indices_.size() * sizeof(std::uint32_t);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  vertexCapacity_ = std::max(vbytes, vertexCapacity_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertices_.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  indexCapacity_ = std::max(ibytes, indexCapacity_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCapacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), indices_.data());
  return static_cast<GLsizei>(indices_.size());
}

SceneRenderer::SceneRenderer(RendererSettings settings)
    : settings_(settings), meshes_(stream_.buffer(), textures_) {
  settings_.shadowMapSize = std::clamp(settings_.shadowMapSize, 256, 4096);
  settings_.shadowDistance = std::max(settings_.shadowDistance, 1.0f);
  shadow_ = std::make_unique<ShadowPass>(settings_.shadowMapSize, settings_.shadowRadius);
  merged_ = std::make_unique<MergedMesh>();
  mergedCasters_ = std::make_unique<MergedMesh>();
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
  radius_.resize(items.size());
  std::vector<float>& key = sortKey_;
  key.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    distance_[i] = glm::length((items[i].boundsMin + items[i].boundsMax) * 0.5f - frame.cameraPosition);
    radius_[i] = glm::length(items[i].boundsMax - items[i].boundsMin) * 0.5f;
    key[i] = radius_[i] > kBackdropRadius ? 1e9f + distance_[i] : distance_[i];
    byDistance_[i] = i;
  }
  std::sort(byDistance_.begin(), byDistance_.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  Planes view = viewPlanes(frame.projection * frame.view);
  for (std::size_t index : byDistance_) {
    const DrawItem& item = items[index];
    const float radius = radius_[index], distance = distance_[index];
    // Pixels of the box's radius on screen (when the camera is outside it).
    const float pixels = distance > radius ? radius * pixelsPerMetre / distance : 1e9f;
    // A large flat slab (the ground) has nothing under it to shade; filling the map with it costs a pass.
    glm::vec3 size = item.boundsMax - item.boundsMin;
    bool slab = radius > kBackdropRadius && size.y * 50 < std::min(size.x, size.z);
    bool nearEnough = radius >= kSmallCaster || distance - radius <= settings_.shadowDistance;
    bool caster = settings_.shadows && item.castsShadow && !slab && nearEnough && pixels >= kShadowMinPixels &&
                  insideLightBox(light, item) && (item.visible || shadowReachesView(view, frame.lighting.sunDirection, item));
    if (!item.visible && !caster) continue;
    const GpuMesh* mesh = &meshes_.primitive(item.shape);
    if (item.parts) {
      mesh = &meshes_.model(item.modelAsset, *item.parts);
      if (pixels <= settings_.farPixels) {
        bool distant = pixels <= settings_.distantPixels;
        const GpuMesh* far = distant ? &meshes_.distantModel(item.modelAsset, *item.parts)
                                     : &meshes_.farModel(item.modelAsset, *item.parts);
        if (far->triangles + kFarSaving <= mesh->triangles || far->triangles * 2 <= mesh->triangles) {
          mesh = far;
          ++stats_.farItems;
          if (distant && far != &meshes_.farModel(item.modelAsset, *item.parts)) ++stats_.distantItems;
        }
      }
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
      if (it->visible.empty()) it->nearest = key[index];
      it->visible.push_back(inst);
      stats_.triangles += mesh->triangles;
    }
    if (caster) {
      it->casters.push_back(inst);
      stats_.shadowTriangles += mesh->triangles;
      ++stats_.casters;
    }
  }
  order_.clear();
  for (std::size_t i = 0; i < batches_.size(); ++i)
    if (!batches_[i].visible.empty()) order_.push_back(i);
  std::sort(order_.begin(), order_.end(),
            [&](std::size_t a, std::size_t b) { return batches_[a].nearest < batches_[b].nearest; });

  // The few-instance batches of one plain material kind (no image, opaque, one-sided) merge into one mesh,
  // nearest batches first; the casters of every opaque mesh likewise (the shadow needs only positions).
  merged_->clear();
  mergedCasters_->clear();
  GLuint white = textures_.white();
  for (MeshBatch& b : batches_) {
    bool opaque = true, plain = b.texture == white && !b.translucent;
    for (const GpuMesh::Group& g : b.mesh->groups) {
      opaque = opaque && !g.translucent;
      plain = plain && !g.translucent && !g.doubleSided && (g.texture == 0 || g.texture == white);
    }
    b.visibleMerged = plain && !b.visible.empty() && b.visible.size() <= kMergeAtMost;
    b.castersMerged = opaque && !b.translucent && !b.casters.empty() && b.casters.size() <= kMergeAtMost;
    if (b.castersMerged)
      for (const GpuInstance& inst : b.casters) mergedCasters_->add(*b.mesh, inst);
  }
  for (std::size_t i : order_)
    if (batches_[i].visibleMerged)
      for (const GpuInstance& inst : batches_[i].visible) merged_->add(*batches_[i].mesh, inst);
}

void SceneRenderer::draw(RenderFrame& frame, int width, int height) {
  drawCalls_ = shadowCalls_ = 0;
  times_ = {};
  stats_ = {};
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
  // What nothing covers far below the horizon is the sky's colour there (the sky is drawn only above).
  glm::vec3 below = frame.hasCamera ? SkyPass::belowColor(frame.lighting) : glm::vec3(0.02f, 0.02f, 0.03f);
  glClearColor(below.x, below.y, below.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!frame.hasCamera) return;

  visible_ = cullToView(frame);
  FrameMatrices m;
  m.viewProjection = frame.projection * frame.view;
  m.lightViewProjection = shadow_->lightMatrix(frame);
  m.shadows = settings_.shadows;
  m.shadowMap = shadow_->depthTexture();
  m.shadowTexel = shadow_->texel();
  m.shadowFade = {settings_.shadowDistance * 0.8f, settings_.shadowDistance};
  batch(frame, m.lightViewProjection, frame.projection[1][1] * static_cast<float>(height) * 0.5f);
  lap(times_.prepareMs);

  if (settings_.shadows) {
    shadowCalls_ = shadow_->draw(batches_, *mergedCasters_, m.lightViewProjection, stream_);
    drawCalls_ += shadowCalls_;
    glViewport(0, 0, width, height);
  }
  lap(times_.shadowMs);
  drawCalls_ += opaque_->draw(batches_, order_, merged_.get(), frame, m, stream_, false);
  lap(times_.opaqueMs);
  drawCalls_ += sky_->draw(frame, m);
  lap(times_.skyMs);
  // See-through surfaces blend farthest first.
  std::reverse(order_.begin(), order_.end());
  drawCalls_ += opaque_->draw(batches_, order_, nullptr, frame, m, stream_, true);
  lap(times_.translucentMs);
  drawCalls_ += particles_->draw(frame, m);
  lap(times_.particlesMs);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace tri::viewer
