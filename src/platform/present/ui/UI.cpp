#include "platform/present/ui/UI.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/present/Input.h"
#include "platform/scene/SceneManager.h"

namespace tri {

namespace {

// Maps an element's local layout space to screen pixels: screen = offset + scale * local. Local scale
// of a transform composes in, so children of a scaled panel shrink with it.
struct Mapping {
  glm::vec2 offset{0, 0};
  glm::vec2 scale{1, 1};
  glm::vec2 apply(glm::vec2 p) const { return offset + scale * p; }
  UIRect apply(const UIRect& r) const {
    glm::vec2 a = apply(r.min), b = apply(r.max);
    return UIRect{glm::min(a, b), glm::max(a, b)};
  }
};

// Layout of one element inside its parent: its rectangle in the parent's local space and the
// mapping of its own local space (in which its children are laid out) to the screen.
struct Placed {
  UIRect local;
  Mapping mapping;
  UIRect screen;
};

Placed place(const GameObject& o, const UIRect& parentLocal, const Mapping& parentMapping) {
  Placed p;
  const RectLayout* rt = o.getComponent<RectLayout>().get();
  p.local = rt ? rt->resolve(parentLocal) : parentLocal;
  glm::vec2 pivot = rt ? rt->pivotPoint(p.local) : p.local.centre();
  Vector3 s3 = o.transform().localScale();
  glm::vec2 s(s3.x, s3.y);
  // Scaling about the pivot: parent = pivot + s * (local - pivot).
  p.mapping.offset = parentMapping.apply(pivot * (glm::vec2(1, 1) - s));
  p.mapping.scale = parentMapping.scale * s;
  p.screen = p.mapping.apply(p.local);
  return p;
}

// The canvas's own placement: its rectangle in canvas pixels mapped to screen pixels.
Placed placeCanvas(const Canvas& c) {
  glm::vec2 screen = Input::screenSize();
  Placed p;
  p.local = c.rect(screen);
  float k = c.scaleFactor(screen);
  p.mapping.scale = {k, k};
  p.screen = p.mapping.apply(p.local);
  return p;
}

bool hasCanvas(const GameObject& o) { return static_cast<bool>(o.getComponent<Canvas>()); }

// A canvas that heads a tree: enabled, active and below no other canvas.
bool isRootCanvas(const Canvas& c) {
  if (!c.isActiveAndEnabled()) return false;
  for (Transform* t = c.transform().parent(); t; t = t->parent())
    if (hasCanvas(t->gameObject())) return false;
  return true;
}

// A nested canvas that is disabled hides its part of the tree.
bool hiddenByCanvas(const GameObject& o) {
  for (Canvas* c : o.getComponents<Canvas>())
    if (!c->enabled()) return true;
  return false;
}

bool takesClicks(const GameObject& o) {
  bool anyGraphic = false;
  for (const auto& c : o.components()) {
    if (auto* g = dynamic_cast<const Graphic*>(c.get())) {
      anyGraphic = true;
      if (g->takesClicks()) return true;
    }
  }
  if (anyGraphic) return false;
  auto button = o.getComponent<Button>();
  return button && button->isActiveAndEnabled();
}

bool nonEmpty(const UIRect& r) { return r.max.x > r.min.x && r.max.y > r.min.y; }

// Reverse drawing order: later siblings first, children before their parent.
GameObject* hitBelow(const GameObject& o, const Placed& at, glm::vec2 point) {
  const auto& children = o.transform().children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    GameObject& child = (*it)->gameObject();
    if (!child.activeInHierarchy() || hiddenByCanvas(child)) continue;
    Placed p = place(child, at.local, at.mapping);
    if (GameObject* hit = hitBelow(child, p, point)) return hit;
    if (nonEmpty(p.screen) && p.screen.contains(point) && takesClicks(child)) return &child;
  }
  return nullptr;
}

// Drawing order: the parent, then its children first to last.
void drawBelow(GameObject& o, const Placed& at, const std::function<void(GameObject&, const UIRect&)>& visit) {
  for (Transform* t : o.transform().children()) {
    GameObject& child = t->gameObject();
    if (!child.activeInHierarchy() || hiddenByCanvas(child)) continue;
    Placed p = place(child, at.local, at.mapping);
    visit(child, p.screen);
    drawBelow(child, p, visit);
  }
}

// Root canvases in drawing order.
std::vector<Canvas*> rootCanvases(Scene& scene) {
  std::vector<Canvas*> roots;
  for (Canvas* c : scene.findAll<Canvas>())
    if (isRootCanvas(*c)) roots.push_back(c);
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return roots;
}

Canvas* topCanvas(const GameObject& o) {
  Canvas* found = nullptr;
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (auto c = t->gameObject().getComponent<Canvas>()) found = c.get();
  return found;
}

// The click bubbles up from the hit element to the first enabled button, no further than its canvas.
Button* buttonFor(GameObject& hit) {
  Canvas* canvas = topCanvas(hit);
  for (Transform* t = &hit.transform(); t; t = t->parent()) {
    for (Button* b : t->gameObject().getComponents<Button>())
      if (b->isActiveAndEnabled()) return b;
    if (canvas && &t->gameObject() == &canvas->gameObject()) break;
  }
  return nullptr;
}

bool related(const GameObject& a, const GameObject& b) {
  return &a == &b || a.transform().isChildOf(b.transform()) || b.transform().isChildOf(a.transform());
}

// Paths come from input scripts and scene files: escaped and cut so a message stays one line.
std::string quoted(const std::string& s) { return "'" + printable(s, kMaxQuotedText) + "'"; }

// Presses and releases of touches on buttons: a touch clicks the button it went down on when it
// lifts over the same button, as on a phone.
class UiTouchSystem : public SceneSystem {
 public:
  explicit UiTouchSystem(Scene& scene) : SceneSystem(scene) {}

  void afterUpdate(float) override {
    const auto& touches = Input::touches();
    if (touches.empty() && pressed_.empty()) return;
    for (const Touch& t : touches) {
      switch (t.phase) {
        case TouchPhase::Began: {
          Ptr<GameObject> hit = UI::hitTest(scene_, t.position);
          Button* b = hit ? buttonFor(*hit) : nullptr;
          if (b && b->clickable())
            pressed_[t.fingerId] = Handle<Button>(b);
          else
            pressed_.erase(t.fingerId);
          break;
        }
        case TouchPhase::Ended: {
          auto it = pressed_.find(t.fingerId);
          if (it == pressed_.end()) break;
          Handle<Button> down = it->second;
          pressed_.erase(it);
          Ptr<GameObject> hit = UI::hitTest(scene_, t.position);
          if (hit && down && buttonFor(*hit) == down.get()) down->click();
          break;
        }
        case TouchPhase::Canceled:
          pressed_.erase(t.fingerId);
          break;
        default:
          break;
      }
    }
    // Fingers that vanished without an end (input reset) press nothing any more.
    std::erase_if(pressed_, [&](const auto& kv) {
      return std::none_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == kv.first; });
    });
    // Every finger still down holds the button it went down on, this frame included; a copy, as a
    // held operation may change what is pressed.
    std::vector<Handle<Button>> held;
    for (const auto& [finger, button] : pressed_) held.push_back(button);
    for (const Handle<Button>& b : held)
      if (b) b->hold();
  }

 private:
  std::map<int, Handle<Button>> pressed_;  // by finger, in finger order: holds run in a fixed order
};

}  // namespace

namespace UI {

Ptr<Canvas> canvasOf(const GameObject& o) { return topCanvas(o); }

std::optional<UIRect> screenRect(const GameObject& o) {
  if (!o.activeInHierarchy()) return std::nullopt;
  Canvas* canvas = topCanvas(o);
  if (!canvas || !canvas->isActiveAndEnabled()) return std::nullopt;
  std::vector<const GameObject*> chain;
  for (const Transform* t = &o.transform(); &t->gameObject() != &canvas->gameObject(); t = t->parent())
    chain.push_back(&t->gameObject());
  Placed at = placeCanvas(*canvas);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (hiddenByCanvas(**it)) return std::nullopt;
    at = place(**it, at.local, at.mapping);
  }
  return at.screen;
}

Ptr<GameObject> hitTest(Scene& scene, glm::vec2 point) {
  std::vector<Canvas*> roots = rootCanvases(scene);
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    GameObject& root = (*it)->gameObject();
    Placed at = placeCanvas(**it);
    if (GameObject* hit = hitBelow(root, at, point)) return hit;
    if (at.screen.contains(point) && takesClicks(root)) return &root;
  }
  return nullptr;
}

void forEachDrawn(Scene& scene, const std::function<void(GameObject&, const UIRect&)>& visit) {
  for (Canvas* canvas : rootCanvases(scene)) {
    GameObject& root = canvas->gameObject();
    Placed at = placeCanvas(*canvas);
    visit(root, at.screen);
    drawBelow(root, at, visit);
  }
}

UIClick clickAt(Scene& scene, glm::vec2 point) {
  UIClick r;
  r.hit = hitTest(scene, point).get();
  if (!r.hit) return r;
  r.button = buttonFor(*r.hit);
  if (r.button) r.invoked = r.button->click();
  return r;
}

bool clickPath(Scene& scene, std::string_view path, std::string* error, UIClick* result) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "ui: click " + quoted(std::string(path)) + ": " + why;
    return false;
  };
  Ptr<GameObject> target = scene.findPath(path);
  if (!target) return fail("scene '" + scene.name() + "' has no object at that path");
  if (!target->activeInHierarchy()) return fail("the object is inactive");
  std::optional<UIRect> rect = screenRect(*target);
  if (!rect) return fail("the object is not a UI element below an enabled canvas");
  glm::vec2 centre = rect->centre();
  UIClick r = clickAt(scene, centre);
  if (result) *result = r;
  if (!r.hit) return fail("nothing that takes clicks is at its centre");
  if (!related(*r.hit, *target)) {
    std::string what = r.invoked ? " (its button was clicked instead)" : "";
    return fail("it is covered by " + quoted(r.hit->path()) + what);
  }
  if (r.button && !r.invoked) return fail("button " + quoted(r.button->gameObject().path()) + " is not interactable");
  return true;
}

bool holdPath(Scene& scene, std::string_view path) {
  Ptr<GameObject> target = scene.findPath(path);
  if (!target || !target->activeInHierarchy()) return false;
  std::optional<UIRect> rect = screenRect(*target);
  if (!rect) return false;
  Ptr<GameObject> hit = hitTest(scene, rect->centre());
  if (!hit || !related(*hit, *target)) return false;
  Button* b = buttonFor(*hit);
  return b && b->hold();
}

}  // namespace UI

void registerUiTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  TypeRegistry::add<Canvas, Behaviour>("Canvas");
  TypeRegistry::add<RectLayout, Component>("RectLayout");
  TypeRegistry::add<Graphic, Behaviour>("Graphic");
  TypeRegistry::add<Image, Graphic>("Image");
  TypeRegistry::add<Text, Graphic>("Text");
  TypeRegistry::add<Slider, Behaviour>("Slider");
  TypeRegistry::add<Button, Behaviour>("Button");
  Scene::registerEagerSystem<UiTouchSystem>();
}

}  // namespace tri
