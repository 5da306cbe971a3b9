/*
 * Builds the renderers that the "viewer" settings ask for and runs them once per frame. The
 * constructor makes either the full scene renderer or the primitives one, and the UI renderer in
 * both cases. draw() collects the current scene into a reused draw list, gives it to whichever
 * scene renderer exists, then draws the UI over it, filling in times and counts on the way. A
 * setting of the wrong type or out of range falls back to its default, so settings alone seldom
 * stop the viewer.
 */
#include "app/viewer/FrameRenderer.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "app/viewer/Gl.h"
#include "app/viewer/PrimitiveRenderer.h"
#include "app/viewer/SceneRenderer.h"
#include "app/viewer/UiRenderer.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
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

// The vector is returned as written, not normalised. One of nearly no length, such as [0, 0, 0],
// has no direction and gives the fallback without a warning.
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
  // Written as "not inside the range" rather than "outside it", so a NaN would be refused as well.
  if (!j[key].is_number() || !(j[key].get<float>() >= lo && j[key].get<float>() <= hi)) {
    Debug::logWarning(std::string("viewer: settings.json: viewer.") + key + " must be a number from " +
                      std::to_string(lo) + " to " + std::to_string(hi) + "; the default is used");
    return fallback;
  }
  return j[key].get<float>();
}

// Parsed with exceptions off: broken JSON gives a discarded value, which becomes an empty object
// here. Callers can therefore use contains() without checking the type first.
nlohmann::json viewerSettings(Engine& engine) {
  nlohmann::json settings = nlohmann::json::parse(engine.settings().getJson("viewer"), nullptr, false);
  if (!settings.is_object()) settings = nlohmann::json::object();
  return settings;
}

}  // namespace

// A requested name is returned unchecked; only the setting is compared with the two known names.
// The constructor treats any name other than "full" as the primitives renderer.
std::string chooseRenderer(Engine& engine, const std::string& requested) {
  if (!requested.empty()) return requested;
  nlohmann::json settings = viewerSettings(engine);
  if (!settings.contains("renderer")) return "full";
  const auto& r = settings["renderer"];
  if (r.is_string() && (r == "full" || r == "primitives")) return r.get<std::string>();
  Debug::logWarning("viewer: settings.json: viewer.renderer must be \"full\" or \"primitives\"; full is used");
  return "full";
}

// A boolean setting decides without asking OpenGL, so it can also force the cheap path on a GPU,
// or the full one on a CPU renderer.
bool cheapPixels(Engine& engine) {
  nlohmann::json settings = viewerSettings(engine);
  if (settings.contains("softwareGl")) {
    if (settings["softwareGl"].is_boolean()) return settings["softwareGl"].get<bool>();
    Debug::logWarning("viewer: settings.json: viewer.softwareGl must be true or false; the renderer's own kind is used");
  }
  return softwareContext();
}

int msaaSamples(Engine& engine, const std::string& renderer, bool software) {
  // A fraction is cut off by the cast: a setting of 4.7 asks for 4 samples.
  if (renderer != "full") return 0;
  // On a CPU renderer four samples a pixel cost more than the whole of the rest of the frame.
  return static_cast<int>(floatSetting(viewerSettings(engine), "msaa", software ? 0 : 4, 0, 16));
}

// The current context must exist before this runs, since the renderers made here build their
// OpenGL objects in it.
FrameRenderer::FrameRenderer(Engine& engine, const FrameRendererOptions& options)
    : engine_(engine), timePasses_(options.timePasses) {
  nlohmann::json settings = viewerSettings(engine);
  std::string renderer = chooseRenderer(engine, options.renderer);
  // These two light settings are passed on only to the primitives renderer.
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
  if (renderer == "full") {
    // Asked only for the full renderer; cheap_ stays false with the primitives one.
    cheap_ = cheapPixels(engine);
    RendererSettings rs;
    // Only a literal false turns shadows off. A missing key, or another value such as 0 or "no",
    // leaves them on.
    rs.shadows = !settings.contains("shadows") || settings["shadows"] != false;
    // The shadow map's fill is paid per texel on a CPU renderer, its filtering per lit pixel.
    rs.shadowMapSize = static_cast<int>(floatSetting(settings, "shadowMapSize", cheap_ ? 512 : 1024, 256, 4096));
    rs.shadowTaps = cheap_ ? 1 : 4;
    rs.shadowRadius = floatSetting(settings, "shadowRadius", rs.shadowRadius, 5, 500);
    rs.shadowDistance = floatSetting(settings, "shadowDistance", rs.shadowDistance, 5, 1000);
    rs.timePasses = options.timePasses;
    scene_ = std::make_unique<SceneRenderer>(rs);
  } else {
    plain_ = std::make_unique<PrimitiveRenderer>(light);
  }
  ui_ = std::make_unique<UiRenderer>(font, map);
}

// Defined here, where the renderers' headers are included, because unique_ptr needs the complete
// types to delete them.
FrameRenderer::~FrameRenderer() = default;

SceneStats FrameRenderer::sceneStats() const { return scene_ ? scene_->stats() : SceneStats{}; }
PassTimes FrameRenderer::passTimes() const { return scene_ ? scene_->passTimes() : PassTimes{}; }

void FrameRenderer::draw(int width, int height, FrameParts& parts) {
  Scene* s = engine_.scenes().current();
  auto t = Clock::now();
  if (s) {
    collectRenderFrame(*s, static_cast<float>(width) / static_cast<float>(height), frame_);
  } else {
    // Without a scene the list is emptied, so nothing of the last scene is drawn again.
    frame_ = RenderFrame{};
  }
  // Counted before the effects are appended, so it covers what the scene itself gave.
  parts.renderItems = frame_.items.size();
  parts.collectMs = msSince(t);
  if (scene_) {
    if (s) {
      // Effects advance on engine time and must be updated before they are appended. The
      // primitives renderer skips both steps.
      effects_.update(*s, Time::timeAsDouble());
      effects_.appendTo(frame_);
    }
    scene_->draw(frame_, width, height);
    parts.sceneDrawCalls = scene_->drawCalls();
    parts.shadowDrawCalls = scene_->shadowDrawCalls();
    parts.visibleItems = scene_->visibleItems();
    parts.shadowMs = scene_->passTimes().shadowMs;
    parts.particlesMs = scene_->passTimes().particlesMs;
    parts.particles = frame_.sprites.size();
  } else {
    plain_->draw(frame_, width, height);
    parts.sceneDrawCalls = plain_->drawCalls();
    parts.shadowDrawCalls = 0;
    parts.visibleItems = frame_.items.size();
  }
  // `t` has not been restarted since before the collection, so sceneMs includes collectMs: 2 ms of
  // collecting and 5 ms of drawing give 7.
  parts.sceneMs = msSince(t);
  t = Clock::now();
  if (s) ui_->draw(*s, engine_.assets(), width, height);
  // Waiting for the GPU makes uiMs include its work; otherwise the time covers only issuing the
  // calls.
  if (timePasses_) glFinish();
  parts.uiMs = msSince(t);
  parts.uiDrawCalls = s ? ui_->drawCalls() : 0;
}

}  // namespace tri::viewer
