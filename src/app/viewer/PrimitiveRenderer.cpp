/*
 * Draws a frame's items as lit, textured primitives with instancing. The constructor builds one
 * mesh and vertex array per shape, all reading instance data from a single shared buffer. draw()
 * clears the target, sorts the items into batches by shape, texture and translucency, sets the
 * common state and sends opaque batches before translucent ones through drawBatch(). That function
 * refills the shared buffer for each batch, so uploading and drawing must stay paired.
 */
#include "app/viewer/PrimitiveRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/viewer/Primitives.h"

namespace tri::viewer {

namespace {

// A mat4 attribute takes four locations, so iModel fills 3 to 6 and the colour starts at 7. The
// normal matrix arrives as three columns at 8 to 10. These numbers must match the attribute setup
// in the constructor.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = uViewProjection * (iModel * vec4(aPosition, 1.0));
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vUv = aUv;
  vColor = iColor;
}
)";

// uLightDirection is the way the light travels, hence the minus sign. With an ambient of 0.38, a
// surface facing the light gets 1.0, one tilted 60 degrees gets 0.38 + 0.62 * 0.5 = 0.69, and one
// facing away keeps 0.38.
const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform float uAmbient;
out vec4 outColor;
void main() {
  vec4 base = texture(uTexture, vUv) * vColor;
  float sun = max(dot(normalize(vNormal), -uLightDirection), 0.0);
  outColor = vec4(base.rgb * (uAmbient + (1.0 - uAmbient) * sun), base.a);
}
)";

// The shapes to build. Their enum values index meshes_, so a new shape needs an entry here and
// room in that array.
constexpr PrimitiveShape kShapes[] = {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Capsule,
                                      PrimitiveShape::Cylinder, PrimitiveShape::Plane};

}  // namespace

// Needs a current GL context. instanceVbo_ gets a name here but no storage; drawBatch() allocates
// that on first use.
PrimitiveRenderer::PrimitiveRenderer(LightSettings light) : light_(light) {
  program_ = buildProgram(kVertex, kFragment, "scene");
  viewProjLoc_ = glGetUniformLocation(program_, "uViewProjection");
  lightLoc_ = glGetUniformLocation(program_, "uLightDirection");
  ambientLoc_ = glGetUniformLocation(program_, "uAmbient");
  texLoc_ = glGetUniformLocation(program_, "uTexture");
  glGenBuffers(1, &instanceVbo_);
  for (PrimitiveShape shape : kShapes) {
    MeshData data = buildPrimitive(shape);
    Mesh& m = meshes_[static_cast<std::size_t>(shape)];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    // The element buffer binding is part of the vertex array's state, so it has to be made while
    // m.vao is bound; the draw call relies on it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // Per-instance attributes all come from the one instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    auto istride = static_cast<GLsizei>(sizeof(Instance));
    // Each matrix column is an attribute of its own: column 2 starts 2 * 4 floats, or 32 bytes,
    // into the model.
    for (GLuint col = 0; col < 4; ++col) {
      glEnableVertexAttribArray(3 + col);
      glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, istride,
                            reinterpret_cast<void*>(offsetof(Instance, model) + col * 4 * sizeof(float)));
      glVertexAttribDivisor(3 + col, 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, istride, reinterpret_cast<void*>(offsetof(Instance, color)));
    glVertexAttribDivisor(7, 1);
    // The normal matrix is packed as nine floats without padding, so its columns are 12 bytes
    // apart.
    for (GLuint col = 0; col < 3; ++col) {
      glEnableVertexAttribArray(8 + col);
      glVertexAttribPointer(8 + col, 3, GL_FLOAT, GL_FALSE, istride,
                            reinterpret_cast<void*>(offsetof(Instance, normal) + col * 3 * sizeof(float)));
      glVertexAttribDivisor(8 + col, 1);
    }
  }
  glBindVertexArray(0);
}

PrimitiveRenderer::~PrimitiveRenderer() {
  // textures_ isn't handled here; as a member it is destroyed after this body.
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteProgram(program_);
}

// Leaves depth writes on and culling and depth testing off when a camera was drawn. Without a
// camera it only clears, and drawCalls() then gives 0.
void PrimitiveRenderer::draw(const RenderFrame& frame, int width, int height) {
  drawCalls_ = 0;
  glViewport(0, 0, width, height);
  Color bg = frame.hasCamera ? frame.clearColor : Color{0.004f, 0.004f, 0.005f, 1};
  // The colour is linear, so it is raised to 1 / 2.2 for display: 0.2 becomes about 0.48.
  glClearColor(std::pow(bg.r, 1 / 2.2f), std::pow(bg.g, 1 / 2.2f), std::pow(bg.b, 1 / 2.2f), 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!frame.hasCamera) return;

  // Only the instances are dropped. The batches and their memory stay for the next frame, and
  // those that get no items are skipped by drawBatch().
  for (Batch& b : batches_) b.instances.clear();
  for (const DrawItem& item : frame.items) {
    GLuint tex = textures_.get(item.texture);
    bool translucent = item.color.a < 0.999f;
    PrimitiveShape shape = item.parts ? PrimitiveShape::Box : item.shape;
    auto it = std::find_if(batches_.begin(), batches_.end(), [&](const Batch& b) {
      return b.shape == shape && b.texture == tex && b.translucent == translucent;
    });
    // insert() may move the whole vector, so `it` is taken from its result and not from the failed
    // search.
    if (it == batches_.end()) it = batches_.insert(batches_.end(), Batch{shape, tex, translucent, {}});
    Instance inst;
    glm::mat4 model = item.model;
    // The unit box is scaled to the size of the bounds and then moved to their centre. Bounds from
    // (0, 0, 0) to (2, 1, 0) give a centre of (1, 0.5, 0) and a scale of (2, 1, 0.01). The minimum
    // of 0.01 keeps a flat model from giving a matrix with no inverse, which the normals below
    // need.
    if (item.parts) {
      glm::vec3 lo = item.parts->boundsMin, hi = item.parts->boundsMax;
      model = model * glm::translate(glm::mat4(1.0f), (lo + hi) * 0.5f) *
              glm::scale(glm::mat4(1.0f), glm::max(hi - lo, glm::vec3(0.01f)));
    }
    std::copy_n(glm::value_ptr(model), 16, inst.model);
    // The draw list is in linear light; this renderer, as it always did, shades display values.
    inst.color[0] = std::pow(item.color.r, 1 / 2.2f);
    inst.color[1] = std::pow(item.color.g, 1 / 2.2f);
    inst.color[2] = std::pow(item.color.b, 1 / 2.2f);
    // Alpha is a blend weight, not a light value, so it isn't converted.
    inst.color[3] = item.color.a;
    // Normals follow the inverse transpose so that squashed boxes and spheres still light right.
    glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
    // The lengths needn't be 1: a scale of 2 along x halves that part of the normal, and the
    // fragment shader normalises the result.
    std::copy_n(glm::value_ptr(n), 9, inst.normal);
    it->instances.push_back(inst);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The world is left-handed (x right, y up, z forward): outward faces turn clockwise on screen.
  glFrontFace(GL_CW);
  glUseProgram(program_);
  glm::mat4 vp = frame.projection * frame.view;
  glUniformMatrix4fv(viewProjLoc_, 1, GL_FALSE, glm::value_ptr(vp));
  // The shader uses the dot product as a cosine, so the direction must have unit length; a zero
  // vector isn't a valid setting.
  glm::vec3 dir = glm::normalize(light_.direction);
  glUniform3f(lightLoc_, dir.x, dir.y, dir.z);
  glUniform1f(ambientLoc_, light_.ambient);
  glUniform1i(texLoc_, 0);
  glActiveTexture(GL_TEXTURE0);

  glDisable(GL_BLEND);
  for (const Batch& b : batches_)
    if (!b.translucent) drawBatch(b);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Translucent surfaces are tested against the opaque depth already written, but don't block one
  // another.
  glDepthMask(GL_FALSE);
  for (const Batch& b : batches_)
    if (b.translucent) drawBatch(b);
  // Without this the next frame's glClear would leave the old depth values in place.
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

// Uploads one batch and draws it with a single call, using the program and blend state that draw()
// has set.
void PrimitiveRenderer::drawBatch(const Batch& b) {
  if (b.instances.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  std::size_t bytes = b.instances.size() * sizeof(Instance);
  if (bytes > instanceCapacity_) {
    // An Instance is 29 floats, or 116 bytes. After 10 instances the capacity is 1160; 11 need
    // 1276, so it grows to 2320. At least doubling keeps reallocations rare, and the buffer's name
    // stays the same, so the vertex arrays remain valid.
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  }
  // Bytes beyond this batch may be left from an earlier one; the instance count keeps them from
  // being read.
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), b.instances.data());
  const Mesh& m = meshes_[static_cast<std::size_t>(b.shape)];
  glBindVertexArray(m.vao);
  glBindTexture(GL_TEXTURE_2D, b.texture);
  // The null pointer is an offset of 0 into the element buffer that the vertex array remembers.
  glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(b.instances.size()));
  ++drawCalls_;
}

}  // namespace tri::viewer
