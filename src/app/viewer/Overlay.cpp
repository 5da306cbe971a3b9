/*
 * Shows a developer window through ImGui and collects log lines for it. Construction starts ImGui
 * and installs a log sink; from then on lines gather in log_ even while the window is hidden.
 * While it is visible, event() feeds input to ImGui and draw() runs one whole ImGui frame, walking
 * the current scene with tree(), which calls itself for child objects and fieldText() for each
 * field value. Destruction hands the log back to its former sink before ImGui is shut down.
 */
#include "app/viewer/Overlay.h"

#include <algorithm>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdio>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"

namespace tri::viewer {

namespace {

constexpr std::size_t kLogLines = 200;

// The casts are tried in turn: a game object gives its path, a component its display name,
// anything else a fixed text. Null is accepted, so an unset reference can be passed straight in.
std::string objectName(const Object* o) {
  if (!o) return "(none)";
  if (auto* g = dynamic_cast<const GameObject*>(o)) return g->path();
  if (auto* c = dynamic_cast<const Component*>(o)) return c->displayName();
  return "(object)";
}

// The value of a reflected field as short text; kinds without a plain reading show their kind.
std::string fieldText(Component& c, const FieldInfo& f) {
  // The address is untyped, so each case must cast it to exactly the type that its kind stands
  // for; a mismatch would read the wrong memory.
  void* p = f.address(c);
  char buf[96];
  switch (f.kind) {
    case FieldKind::Bool:
      return *static_cast<bool*>(p) ? "true" : "false";
    case FieldKind::Int:
      return std::to_string(*static_cast<std::int32_t*>(p));
    case FieldKind::Float:
      std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(*static_cast<float*>(p)));
      return buf;
    case FieldKind::String:
      return "\"" + printable(*static_cast<std::string*>(p), 60) + "\"";
    case FieldKind::Vec3: {
      auto& v = *static_cast<Vector3*>(p);
      // Three very large floats can need more than the 96 characters of buf; snprintf then cuts
      // the text short and still ends it with a zero.
      std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                    static_cast<double>(v.z));
      return buf;
    }
    case FieldKind::Color: {
      auto& v = *static_cast<Color*>(p);
      std::snprintf(buf, sizeof buf, "rgba(%.2f, %.2f, %.2f, %.2f)", static_cast<double>(v.r), static_cast<double>(v.g),
                    static_cast<double>(v.b), static_cast<double>(v.a));
      return buf;
    }
    case FieldKind::Enum: {
      // Enum fields are read as a plain int. A value without an entry in enumValues is shown as
      // its number.
      int v = *static_cast<int*>(p);
      for (const auto& [name, value] : f.element.enumValues)
        if (value == v) return name;
      return std::to_string(v);
    }
    case FieldKind::Object:
    case FieldKind::Component:
      return "-> " + objectName(f.element.handle(p)->rawObject());
    case FieldKind::Template:
      return "(template)";
    case FieldKind::Asset:
      return "(asset)";
    case FieldKind::List:
      return "[" + std::to_string(f.listSize(p)) + " entries]";
  }
  return "?";
}

}  // namespace

// The ImGui context must exist before GetIO() and the two backends are used. The sink captures
// `this`, so the object has to stay at one address until the destructor replaces the sink; the
// deleted copy operations help to keep that so.
Overlay::Overlay(SDL_Window* window, void* glContext) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the game
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window, glContext);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  // The overlay keeps the last lines and hands every line on to where it went before.
  previous_ = setLogSink([this](LogLevel level, const std::string& text) {
    const char* prefix = level == LogLevel::Error ? "E " : level == LogLevel::Warning ? "W " : "  ";
    log_.push_back(prefix + text);
    // One line is added per call, so dropping one is enough to hold the limit: the 201st line
    // pushes out the first.
    if (log_.size() > kLogLines) log_.pop_front();
    if (previous_) {
      previous_(level, text);
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
  });
}

Overlay::~Overlay() {
  // The sink goes first because it writes to log_, which is destroyed after this body. The
  // backends then shut down while the ImGui context they use still exists.
  setLogSink(std::move(previous_));
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// While hidden, nothing reaches ImGui and the game gets every event. Otherwise ImGui sees the
// event first, and its capture flags, which it refreshes in NewFrame(), decide whether the game is
// kept from it.
bool Overlay::event(const SDL_Event& e) {
  if (!visible_) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void Overlay::tree(GameObject& o) {
  // Every object uses the same label "obj" and every component "comp"; the pushed addresses keep
  // their ImGui ids apart, so that nodes open and close independently. Each push needs its pop on
  // all paths.
  ImGui::PushID(&o);
  // Grey follows the state in the hierarchy, while the "(inactive)" suffix follows the object's
  // own switch. A child that is on under a parent that is off is thus grey without the suffix.
  if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1));
  bool open = ImGui::TreeNode("obj", "%s%s", printable(o.name(), 80).c_str(), o.activeSelf() ? "" : " (inactive)");
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  if (open) {
    for (const auto& comp : o.components()) {
      Component& c = *comp;
      ImGui::PushID(&c);
      if (ImGui::TreeNode("comp", "#%s", c.typeInfo().name().c_str())) {
        for (const FieldInfo* f : c.typeInfo().allFields())
          ImGui::Text("%s = %s", f->name.c_str(), fieldText(c, *f).c_str());
        ImGui::TreePop();
      }
      ImGui::PopID();
    }
    // Children are visited only below an open node, so closed branches cost nothing.
    for (Transform* t : o.transform().children()) tree(t->gameObject());
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void Overlay::draw(Engine& engine, const FrameParts& p) {
  if (!visible_) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // In the middle, below the HUD's top row: the corners hold the pause button, the stick, the fire
  // and form buttons and the map, which must stay in reach while the overlay is open.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // At 1920 x 1080 this gives 460 x 560, placed at x = 730. At 1000 x 300 it gives 400 x 100, and
  // the height is then raised to 120. These values apply only when the window first appears; later
  // moves and resizes by the user stay.
  const float width = std::min(460.0f, display.x * 0.4f), height = std::min(560.0f, display.y - 200.0f);
  ImGui::SetNextWindowPos(ImVec2((display.x - width) * 0.5f, 100), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(width, std::max(height, 120.0f)), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.85f);
  ImGui::Begin("trimorph (F1)");
  Scene* scene = engine.scenes().current();
  ImGui::Text("frame %.2f ms (%.0f fps)", p.frameMs, p.frameMs > 0 ? 1000.0 / p.frameMs : 0.0);
  ImGui::Text("engine %.2f  scene %.2f  ui %.2f  present %.2f ms", p.engineMs, p.sceneMs, p.uiMs, p.presentMs);
  ImGui::Text("draw calls: scene %d, ui %d; %zu renderers", p.sceneDrawCalls, p.uiDrawCalls, p.renderItems);
  ImGui::Text("scene '%s': %zu objects; time scale %.2f", scene ? scene->name().c_str() : "-",
              scene ? scene->objectCount() : std::size_t{0}, static_cast<double>(engine.clock().timeScale));
  // The header is evaluated before the scene check, so it is drawn even when there is no current
  // scene.
  if (ImGui::CollapsingHeader("Scene tree", ImGuiTreeNodeFlags_DefaultOpen) && scene) {
    ImGui::BeginChild("tree", ImVec2(0, 260), true);
    for (GameObject* o : scene->rootObjects()) tree(*o);
    ImGui::EndChild();
  }
  if (ImGui::CollapsingHeader("Log", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::BeginChild("log", ImVec2(0, 160), true);
    for (const std::string& line : log_) ImGui::TextUnformatted(line.c_str());
    // Follows new lines only if the view is already at the bottom; someone who has scrolled up
    // keeps their place.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
  }
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace tri::viewer
