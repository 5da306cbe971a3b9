/*
 * Turns a scene into a flat RenderFrame: camera matrices, lighting in linear colour, and one draw
 * item with a world-space box per enabled renderer. collectRenderFrame must run first, since it
 * empties the frame and fills in the camera and boxes that cullToView then tests. Anything another
 * source adds, such as particles, has to come after the collecting, or it is cleared away.
 */
#include "platform/present/Rendering.h"

#include <array>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/present/Environment.h"

namespace tri {

namespace {

// Bounds of the primitives in their own frame (MeshRenderer's sizes).
void primitiveBounds(PrimitiveShape s, glm::vec3& lo, glm::vec3& hi) {
  // Shapes without a case of their own get the unit cube's box. The plane's box has no thickness.
  switch (s) {
    case PrimitiveShape::Capsule:
    case PrimitiveShape::Cylinder:
      lo = {-0.5f, -1, -0.5f};
      hi = {0.5f, 1, 0.5f};
      return;
    case PrimitiveShape::Plane:
      lo = {-5, 0, -5};
      hi = {5, 0, 5};
      return;
    default:
      lo = glm::vec3(-0.5f);
      hi = glm::vec3(0.5f);
  }
}

Lighting lightingOf(const Environment* e) {
  // A scene without an environment is lit by a default-constructed one, so both cases take the
  // same path below.
  Environment defaults;
  const Environment& env = e ? *e : defaults;
  Lighting l;
  glm::vec3 d = env.sunDirection;
  // Normalizing a near-zero vector would give NaN or an arbitrary direction, so such a sun shines
  // straight down instead.
  l.sunDirection = glm::length(d) > 1e-4f ? glm::normalize(d) : glm::vec3(0, -1, 0);
  l.sunColor = srgbToLinear(env.sunColor) * std::max(env.sunIntensity, 0.0f) * 2.0f;
  l.skyTop = srgbToLinear(env.skyTop);
  l.skyHorizon = srgbToLinear(env.skyHorizon);
  l.ground = srgbToLinear(env.groundColor);
  l.ambient = std::max(env.ambientIntensity, 0.0f);
  l.fogColor = srgbToLinear(env.effectiveFogColor());
  l.fogStart = std::max(env.fogStart, 0.0f);
  // Keeps the fog's end beyond its start: a start of 50 with an end of 40 gives 51.
  l.fogEnd = env.fogEnd > l.fogStart ? env.fogEnd : l.fogStart + 1;
  return l;
}

}  // namespace

float srgbToLinear(float v) {
  // Written as a negated test so that NaN also ends up as 0, along with zero and negative input.
  // Values above 1 are not clamped; 0.5 gives about 0.214.
  if (!(v > 0)) return 0;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

glm::vec3 srgbToLinear(const Color& c) { return {srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b)}; }

void transformBounds(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi, glm::vec3& outLo, glm::vec3& outHi) {
  // The box's centre moves by m; its half extents by |m|'s columns (Arvo's method).
  glm::vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
  glm::vec3 wc = glm::vec3(m * glm::vec4(c, 1.0f));
  glm::vec3 we(0.0f);
  // Absolute values keep a rotation's negative terms from shrinking the box. A unit cube turned 45
  // degrees about y gets an x half extent of 0.5 * (0.707 + 0.707), about 0.707.
  for (int col = 0; col < 3; ++col) we += glm::abs(glm::vec3(m[col])) * e[col];
  outLo = wc - we;
  outHi = wc + we;
}

RenderFrame collectRenderFrame(const Scene& scene, float aspect) {
  RenderFrame frame;
  collectRenderFrame(scene, aspect, frame);
  return frame;
}

void collectRenderFrame(const Scene& scene, float aspect, RenderFrame& frame) {
  frame.items.clear();
  frame.sprites.clear();
  // Without a camera the view, projection and clip values stay as the caller's frame had them, so
  // readers must check this flag first.
  frame.hasCamera = false;
  const Camera* camera = Camera::main(scene).get();
  // With no main camera, the enabled one with the greatest depth is used; on equal depth the first
  // found stays, because the comparison is strict.
  if (!camera) {
    for (Camera* c : scene.findAll<Camera>())
      if (c->enabled() && (!camera || c->depth > camera->depth)) camera = c;
  }
  if (camera) {
    frame.hasCamera = true;
    frame.view = camera->view();
    frame.projection = camera->projection(aspect);
    frame.cameraPosition = camera->transform().position();
    frame.cameraForward = camera->transform().forward();
    frame.nearClip = camera->nearClipPlane;
    frame.farClip = camera->farClipPlane;
    glm::vec3 bg = srgbToLinear(camera->backgroundColor);
    frame.clearColor = {bg.x, bg.y, bg.z, 1};
  }
  frame.lighting = lightingOf(Environment::active(scene));
  std::vector<MeshRenderer*> renderers;
  scene.findAll(renderers);
  for (MeshRenderer* r : renderers) {
    if (!r->enabled()) continue;
    DrawItem item;
    item.model = r->transform().localToWorldMatrix();
    item.shape = r->shape;
    glm::vec3 lo, hi;
    if (r->model) {
      item.parts = r->modelParts();
      // A model with no parts yields no item at all, rather than falling back to the primitive
      // shape.
      if (!item.parts || item.parts->parts.empty()) continue;
      item.modelAsset = r->model;
      lo = item.parts->boundsMin;
      hi = item.parts->boundsMax;
    } else {
      primitiveBounds(r->shape, lo, hi);
    }
    transformBounds(item.model, lo, hi, item.boundsMin, item.boundsMax);
    // Without a material the item keeps DrawItem's own defaults, as it does for a roughness or
    // emissive value the material leaves unset.
    if (const Material* m = r->material.get()) {
      glm::vec3 c = srgbToLinear(m->color);
      item.color = {c.x, c.y, c.z, m->color.a};
      item.texture = m->mainTexture;
      if (m->roughness) item.roughness = *m->roughness;
      if (m->emissive) {
        item.emissive = {srgbToLinear(m->emissive->x), srgbToLinear(m->emissive->y), srgbToLinear(m->emissive->z)};
        // Values above 1 are a glow stronger than white, kept as given.
        for (int i = 0; i < 3; ++i)
          if ((*m->emissive)[i] > 1) item.emissive[i] = (*m->emissive)[i];
      }
    }
    // Translucent surfaces (zones, water) let the light through rather than casting a hard shadow.
    item.castsShadow = item.color.a > 0.6f;
    frame.items.push_back(std::move(item));
  }
}

std::size_t cullToView(RenderFrame& frame) {
  // glm stores matrices by column, so after the transpose m[i] is row i of the combined matrix.
  // The planes stay unnormalized, which is enough because only the sign of the distance is used.
  if (!frame.hasCamera) return 0;
  // Planes of the view volume from the combined matrix (Gribb and Hartmann), each pointing inward.
  glm::mat4 m = glm::transpose(frame.projection * frame.view);
  std::array<glm::vec4, 6> planes = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
  std::size_t visible = 0;
  for (DrawItem& item : frame.items) {
    item.visible = true;
    for (const glm::vec4& p : planes) {
      // The box's corner furthest along the plane's normal; if even it is behind, the box is outside.
      glm::vec3 far(p.x >= 0 ? item.boundsMax.x : item.boundsMin.x, p.y >= 0 ? item.boundsMax.y : item.boundsMin.y,
                    p.z >= 0 ? item.boundsMax.z : item.boundsMin.z);
      // A box is dropped only when it lies wholly behind a single plane. One that is outside near
      // a corner of the view, yet crosses each plane, still counts as visible, so the test errs
      // towards drawing.
      if (glm::dot(glm::vec3(p), far) + p.w < 0) {
        item.visible = false;
        break;
      }
    }
    if (item.visible) ++visible;
  }
  return visible;
}

}  // namespace tri
