#include "app/viewer/FrameRenderer.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "app/viewer/SceneRenderer.h"
#include "app/viewer/UiRenderer.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Settings.h"
#include "platform/present/Rendering.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"

#ifndef TRIMORPH_UI_FONT
#define TRIMORPH_UI_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace tri::viewer {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

glm::vec3 vec3Setting(const nlohmann::json& j, const char* key, glm::vec3 fallback) {
  if (!j.contains(key)) return fallback;
  const auto& v = j[key];
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
    Debug::logWarning(std::string("viewer: settings.json: viewer.") + key + " must be [x, y, z]; the default is used");
    return fallback;
  }
  glm::vec3 r(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  if (!(glm::length(r) > 1e-4f)) return fallback;
  return r;
}

float floatSetting(const nlohmann::json& j, const char* key, float fallback, float lo, float hi) {
  if (!j.contains(key)) return fallback;
  if (!j[key].is_number() || !(j[key].get<float>() >= lo && j[key].get<float>() <= hi)) {
    Debug::logWarning(std::string("viewer: settings.json: viewer.") + key + " must be a number from " +
                      std::to_string(lo) + " to " + std::to_string(hi) + "; the default is used");
    return fallback;
  }
  return j[key].get<float>();
}

}  // namespace

FrameRenderer::FrameRenderer(Engine& engine) : engine_(engine) {
  nlohmann::json settings = nlohmann::json::parse(engine.settings().getJson("viewer"), nullptr, false);
  if (!settings.is_object()) settings = nlohmann::json::object();
  LightSettings light;
  light.direction = vec3Setting(settings, "lightDirection", light.direction);
  light.ambient = floatSetting(settings, "ambient", light.ambient, 0, 1);
  MinimapSettings map;
  map.size = floatSetting(settings, "minimapSize", map.size, 0, 4096);
  std::string font = TRIMORPH_UI_FONT;
  if (settings.contains("font")) {
    if (settings["font"].is_string())
      font = settings["font"].get<std::string>();
    else
      Debug::logWarning("viewer: settings.json: viewer.font must be the path of a font file; the default is used");
  }
  scene_ = std::make_unique<SceneRenderer>(light);
  ui_ = std::make_unique<UiRenderer>(font, map);
}

FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::draw(int width, int height, FrameParts& parts) {
  Scene* s = engine_.scenes().current();
  auto t = Clock::now();
  if (s) {
    RenderFrame frame = collectRenderFrame(*s, static_cast<float>(width) / static_cast<float>(height));
    scene_->draw(frame, width, height);
    parts.renderItems = frame.items.size();
  } else {
    RenderFrame none;
    scene_->draw(none, width, height);
    parts.renderItems = 0;
  }
  parts.sceneMs = msSince(t);
  parts.sceneDrawCalls = scene_->drawCalls();
  t = Clock::now();
  if (s) ui_->draw(*s, engine_.assets(), width, height);
  parts.uiMs = msSince(t);
  parts.uiDrawCalls = s ? ui_->drawCalls() : 0;
}

}  // namespace tri::viewer
