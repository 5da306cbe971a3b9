/*
 * Follows a click from a screen point through the hit test to a button and on to the operations
 * its onClick entries name, which a probe component records. Other tests check the rectangles that
 * layout gives, the refusal of bad entries when a scene loads, the clamping of sliders and the
 * order of drawing. The expected coordinates rest on a 1280x720 screen, with the origin at the
 * bottom left and y going up. Scenes are stepped once after they are built and before they are
 * clicked or measured.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "support/EngineFixture.h"

namespace tri {
namespace {

// Records the operations that buttons call on it.
class UiProbe : public Behaviour {
 public:
  std::vector<std::string> calls;
  // An onClick entry can reach only the operations listed here, by the given name. The parameter
  // of the method decides which argument an entry must carry, so changing a signature also changes
  // which scenes load.
  static void describe(Describe<UiProbe>& d) {
    d.call("Ping", &UiProbe::Ping)
        .call("Count", &UiProbe::Count)
        .call("Scale", &UiProbe::Scale)
        .call("Toggle", &UiProbe::Toggle)
        .call("Boom", &UiProbe::Boom);
  }
  void Ping() { calls.push_back("Ping"); }
  void Count(int n) { calls.push_back("Count " + std::to_string(n)); }
  void Scale(float f) { calls.push_back("Scale " + std::to_string(f)); }
  void Toggle(bool b) { calls.push_back(b ? "Toggle true" : "Toggle false"); }
  // The handle refers to nothing, so reading the name fails before push_back runs. The operation
  // thus leaves no trace in calls, which the failure test relies on.
  void Boom() {
    Handle<GameObject> gone;
    calls.push_back("Boom " + gone->name());
  }
};

// The type must be registered before a scene text that names "UiProbe" is loaded.
struct UiFixture : test::EngineFixture {
  UiFixture() { TypeRegistry::add<UiProbe, Behaviour>("UiProbe"); }
};

// A 1280x720 canvas (one canvas pixel per screen pixel) with a probe and a 200x100 button in the
// middle, (540, 310)-(740, 410), whose label fills it.
std::string menuScene(const std::string& onClick, const std::string& extraChildren = "") {
  // onClick is inserted as raw JSON, so callers pass the whole array with its brackets.
  // extraChildren follows the Play object directly and must therefore begin with a comma. What it
  // adds comes after Play and is drawn above it.
  return R"({ "objects": [
    { "name": "Probe", "components": [ { "type": "UiProbe" } ] },
    { "name": "Canvas", "components": [ { "type": "Canvas", "referenceResolution": [1280, 720, 0] } ],
      "children": [
        { "name": "Play",
          "components": [
            { "type": "RectLayout", "extraSize": [200, 100, 0] },
            { "type": "Image" },
            { "type": "Button", "onClick": )" +
         onClick + R"( } ],
          "children": [ { "name": "Label", "components": [ { "type": "Text", "text": "PLAY" } ] } ] }
        )" +
         extraChildren +
         R"(
      ] }
  ] })";
}

// Refers to the list inside the live component, so it may be used only while the Probe object
// exists.
std::vector<std::string>& probeCalls(Scene& s) { return s.findFirst<UiProbe>()->calls; }

TEST(UiClicks, AClickRunsTheButtonsEntriesInOrderWithTheirArguments) {
  UiFixture f;
  Scene& s = f.loadText(menuScene(
      R"(["Probe#UiProbe.Ping", "Probe#UiProbe.Count 3", "Probe#UiProbe.Scale 0.5", "Probe#UiProbe.Scale 2",
          "Probe#UiProbe.Toggle true"])"));
  f.step();
  UIClick c = UI::clickAt(s, {640, 360});
  EXPECT_TRUE(c.invoked);
  ASSERT_NE(c.hit, nullptr);
  EXPECT_EQ(c.hit->path(), "Canvas/Play/Label") << "the label is on top and passes the click to its button";
  // std::to_string writes floats with six decimals. The entry "Scale 2" shows that a whole number
  // is accepted where a float is wanted.
  EXPECT_EQ(probeCalls(s),
            (std::vector<std::string>{"Ping", "Count 3", "Scale 0.500000", "Scale 2.000000", "Toggle true"}));

  probeCalls(s).clear();
  // One pixel left of the button's edge at x = 540.
  UI::clickAt(s, {539, 360});
  EXPECT_TRUE(probeCalls(s).empty()) << "a click beside the button reaches nothing";
}

TEST(UiClicks, TheRunnersClickCommandAndATouchOnTheButtonGoThroughTheEngineLoop) {
  UiFixture f;
  Scene& s = f.loadText(menuScene(R"(["Probe#UiProbe.Ping"])"));
  f.step();
  std::string error;
  // Clicking by path takes effect at once, without a step. Touches, by contrast, are handled by
  // the engine loop and need one.
  EXPECT_TRUE(UI::clickPath(s, "Canvas/Play", &error)) << error;
  EXPECT_EQ(probeCalls(s).size(), 1u);

  // The same finger number is used throughout, so the press, the move and the release belong to
  // one touch.
  auto touch = [](TouchPhase phase, glm::vec2 at) {
    Touch t;
    t.fingerId = 4;
    t.phase = phase;
    t.position = at;
    Input::queueTouch(t);
  };
  touch(TouchPhase::Began, {600, 350});
  f.step();
  EXPECT_EQ(probeCalls(s).size(), 1u) << "a press alone does not click";
  // The finger wanders within the button, from (600, 350) to (700, 380). That must not spoil the
  // click.
  touch(TouchPhase::Moved, {700, 380});
  f.step();
  touch(TouchPhase::Ended, {700, 380});
  f.step();
  EXPECT_EQ(probeCalls(s).size(), 2u) << "down and up on the same button click it";

  touch(TouchPhase::Began, {600, 350});
  touch(TouchPhase::Ended, {100, 100});
  // The two events of this finger are delivered in separate frames, so one step would not reach
  // the release.
  f.step(3);
  EXPECT_EQ(probeCalls(s).size(), 2u) << "a finger that lifts off the button does not click";
}

TEST(UiClicks, AFailingEntryIsLoggedAndTheNextStillRuns) {
  UiFixture f;
  Scene& s = f.loadText(menuScene(R"(["Probe#UiProbe.Boom", "Probe#UiProbe.Ping"])"));
  f.step();
  // Created before the click, so that it catches the lines the click writes.
  LogCapture log;
  // invoked tells that a button took the click, not that its entries succeeded.
  EXPECT_TRUE(UI::clickAt(s, {640, 360}).invoked);
  EXPECT_EQ(probeCalls(s), std::vector<std::string>{"Ping"});
  EXPECT_EQ(log.errors(), 1) << log.dump();
  // The error line names the button, so that a broken entry can be found in the scene.
  EXPECT_EQ(log.countContaining("Canvas/Play"), 1) << log.dump();

  // A target removed after the load is an error line at the click, not a crash.
  s.destroy(*s.findObject("Probe"));
  // The removal is complete only after a step.
  f.step();
  // Drops the line from the first click, so the counts below belong to the second click alone.
  log.clear();
  EXPECT_TRUE(UI::clickAt(s, {640, 360}).invoked);
  // Both entries name the removed object, and each one logs its own error. The first failure does
  // not end the run here either.
  EXPECT_EQ(log.errors(), 2) << log.dump();
  EXPECT_EQ(log.countContaining("object 'Probe' does not exist"), 2) << log.dump();
}

TEST(UiClicks, ANonInteractableOrDisabledButtonRunsNothing) {
  UiFixture f;
  Scene& s = f.loadText(menuScene(R"(["Probe#UiProbe.Ping"])"));
  f.step();
  Button& b = *s.findPath("Canvas/Play")->getComponent<Button>();
  // Two separate switches are tested in turn. The flag is set back before the component is
  // disabled, so that the second check depends on the disabling alone.
  b.interactable = false;
  std::string error;
  EXPECT_FALSE(UI::clickPath(s, "Canvas/Play", &error));
  EXPECT_NE(error.find("not interactable"), std::string::npos) << error;
  b.interactable = true;
  b.setEnabled(false);
  EXPECT_FALSE(UI::clickAt(s, {640, 360}).invoked);
  EXPECT_TRUE(probeCalls(s).empty());
}

// The hit test in code-built scenes: which element a click at the centre of "Button" reaches.
struct HitCase {
  const char* name;
  // Runs after the canvas and the button are built and before the step, so it can rearrange both.
  // A plain function pointer is enough because the lambdas capture nothing.
  void (*arrange)(Scene&, GameObject& canvas, GameObject& button);
  const char* expectedHit;  // path, or "" for nothing
  bool clicks;
};

// Position and size are in canvas pixels, with the position measured from the parent's centre. An
// element at (100, 50) on a 1280x720 canvas is thus centred at (740, 410). It has no Image or Text
// yet; callers add what the case needs.
GameObject& element(Scene& s, const char* name, GameObject& parent, glm::vec2 pos, glm::vec2 size) {
  GameObject& o = s.createObject(name, &parent.transform());
  auto& rt = o.addComponent<RectLayout>();
  rt.anchorOffset = Vector3(pos.x, pos.y, 0);
  rt.extraSize = Vector3(size.x, size.y, 0);
  return o;
}

TEST(UiHitTest, TheTopmostElementThatTakesClicksGetsIt) {
  // The 400x400 covers are centred on the canvas and span (440, 160) to (840, 560), so they lie
  // over the clicked point (740, 410). In each case that lets the click through, one property of
  // the cover or its place in the order makes the difference.
  const HitCase cases[] = {
      {"plain button", [](Scene&, GameObject&, GameObject&) {}, "Canvas/Button", true},
      {"covering image blocks it",
       [](Scene& s, GameObject& canvas, GameObject&) {
         element(s, "Cover", canvas, {0, 0}, {400, 400}).addComponent<Image>();
       },
       "Canvas/Cover", false},
      {"an image drawn earlier lies below it",
       [](Scene& s, GameObject& canvas, GameObject& button) {
         element(s, "Back", canvas, {0, 0}, {400, 400}).addComponent<Image>();
         // Taking the button out and putting it back makes it the last child of the canvas.
         // Otherwise Back, added after it, would lie on top.
         button.transform().setParent(nullptr);
         button.transform().setParent(&canvas.transform());
       },
       "Canvas/Button", true},
      {"a cover that is not a raycast target lets it through",
       [](Scene& s, GameObject& canvas, GameObject&) {
         element(s, "Cover", canvas, {0, 0}, {400, 400}).addComponent<Image>().raycastTarget = false;
       },
       "Canvas/Button", true},
      {"a disabled cover lets it through",
       [](Scene& s, GameObject& canvas, GameObject&) {
         element(s, "Cover", canvas, {0, 0}, {400, 400}).addComponent<Text>().setEnabled(false);
       },
       "Canvas/Button", true},
      {"a cover inside an inactive panel lets it through",
       [](Scene& s, GameObject& canvas, GameObject&) {
         GameObject& panel = element(s, "Panel", canvas, {0, 0}, {1280, 720});
         element(s, "Cover", panel, {0, 0}, {400, 400}).addComponent<Image>();
         // The cover's own object stays active; being inside an inactive parent is enough to take
         // it out of the hit test.
         panel.setActive(false);
       },
       "Canvas/Button", true},
      {"a button under an inactive parent takes no click",
       [](Scene& s, GameObject& canvas, GameObject& button) {
         GameObject& panel = element(s, "Panel", canvas, {0, 0}, {1280, 720});
         button.transform().setParent(&panel.transform());
         panel.setActive(false);
       },
       "", false},
      {"a button on a higher canvas wins",
       [](Scene& s, GameObject& canvas, GameObject&) {
         // Raised above the default order, which the canvas "Low" keeps.
         canvas.getComponent<Canvas>()->sortingOrder = 1;
         GameObject& low = s.createObject("Low");
         low.addComponent<Canvas>();
         element(s, "Cover", low, {0, 0}, {400, 400}).addComponent<Image>();
       },
       "Canvas/Button", true},
      {"a panel scaled to nothing takes no click",
       [](Scene& s, GameObject& canvas, GameObject& button) {
         // The panel has neither an Image nor a Text, so nothing remains that could take the click
         // once the button has shrunk away.
         GameObject& panel = element(s, "Panel", canvas, {0, 0}, {1280, 720});
         button.transform().setParent(&panel.transform());
         panel.transform().setLocalScale(Vector3(0, 0, 1));
       },
       "", false},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine and scene for each case, so no arrangement carries over to the next.
    UiFixture f;
    Scene& s = f.emptyScene();
    GameObject& canvas = s.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& button = element(s, "Button", canvas, {100, 50}, {160, 60});
    button.addComponent<Image>();
    button.addComponent<Button>();
    c.arrange(s, canvas, button);
    f.step();
    // The button's centre on screen: the canvas centre moved by its anchored position.
    UIClick r = UI::clickAt(s, {740, 410});
    // A click that reaches nothing has a null hit, which is turned into the empty path used in the
    // table.
    EXPECT_EQ(r.hit ? r.hit->path() : "", c.expectedHit);
    EXPECT_EQ(r.invoked, c.clicks);
  }
}

TEST(UiHitTest, ClickPathReportsMissingInactiveAndCoveredElements) {
  UiFixture f;
  // Cover is only 50x50, but it sits on the middle of Play and comes later among the children.
  // That is enough to refuse the click by path, although the rest of the button is free.
  Scene& s = f.loadText(menuScene(R"(["Probe#UiProbe.Ping"])", R"(,
        { "name": "Cover", "components": [ { "type": "RectLayout", "extraSize": [50, 50, 0] }, { "type": "Image" } ] },
        { "name": "Closed", "active": false, "components": [ { "type": "Image" } ] })"));
  f.step();
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {
      {"Canvas/Nope", "no object at that path"},
      {"Canvas/Closed", "inactive"},
      {"Probe", "not a UI element"},
      {"Canvas/Play", "covered by 'Canvas/Cover'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(UI::clickPath(s, c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
  }
  // The refused clicks must not have run the entry on the way.
  EXPECT_TRUE(probeCalls(s).empty());
}

TEST(UiLayout, AnchorsPivotsCanvasScaleAndTransformScaleGiveTheScreenRectangle) {
  UiFixture f;
  Scene& s = f.emptyScene();
  GameObject& canvas = s.createObject("Canvas");
  canvas.addComponent<Canvas>();
  GameObject& panel = element(s, "Panel", canvas, {0, 0}, {0, 0});
  auto& prt = *panel.getComponent<RectLayout>();
  prt.anchorMin = Vector3(0, 0, 0);
  prt.anchorMax = Vector3(1, 1, 0);
  // With the anchors at opposite corners the size starts as that of the canvas, and extraSize is
  // added to it: 1280 - 40 = 1240 wide and 720 - 20 = 700 high.
  prt.extraSize = Vector3(-40, -20, 0);  // 20 / 10 px margins on each side
  GameObject& corner = element(s, "Corner", panel, {10, 5}, {100, 50});
  auto& crt = *corner.getComponent<RectLayout>();
  // The anchor is the panel's corner (1260, 10). The pivot makes the element's own bottom-right
  // corner the point that is placed, and the offset (10, 5) moves it to (1270, 15). From there it
  // extends 100 to the left and 50 up, which gives (1170, 15) to (1270, 65).
  crt.anchorMin = crt.anchorMax = Vector3(1, 0, 0);  // bottom-right corner of the panel
  crt.pivot = Vector3(1, 0, 0);
  GameObject& fill = s.createObject("Fill", &corner.transform());  // no RectLayout: fills its parent
  f.step();

  // A missing rectangle is reported and replaced by a default one, so the comparisons after it can
  // still run.
  auto rect = [](GameObject& o) {
    auto r = UI::screenRect(o);
    EXPECT_TRUE(r.has_value());
    return r.value_or(UIRect{});
  };
  EXPECT_EQ(rect(panel), (UIRect{{20, 10}, {1260, 710}}));
  EXPECT_EQ(rect(corner), (UIRect{{1170, 15}, {1270, 65}}));
  EXPECT_EQ(rect(fill), rect(corner));

  // Twice the reference resolution: everything doubles on screen.
  Input::setScreenSize(2560, 1440);
  // No step lies between the change of the screen size and this check: screenRect works from the
  // current size.
  EXPECT_EQ(rect(corner), (UIRect{{2340, 30}, {2540, 130}}));
  // Following the width, a phone held sideways (wider than the reference) loses the reference's top
  // and bottom; expanding follows the shorter side instead, so the whole reference stays on screen and
  // a screen narrower than it (a tablet) keeps its sides.
  Canvas& c = *canvas.getComponent<Canvas>();
  struct Case {
    glm::vec2 screen;
    bool expand;
    glm::vec2 canvasSize;
  };
  // Following the width, 844 / 1280 gives a scale of 0.659, and 390 divided by it is 591.47.
  // Expanding takes the smaller of 0.659 and 390 / 720 = 0.542, so the height stays 720 and the
  // width grows to 1558.15. On 1024x768 the width gives the smaller scale, 0.8, so the height
  // grows to 960.
  for (const Case& k : {Case{{844, 390}, false, {1280, 591.4691943f}}, Case{{844, 390}, true, {1558.1538f, 720}},
                        Case{{2400, 1080}, true, {1600, 720}}, Case{{1024, 768}, true, {1280, 960}},
                        Case{{1280, 720}, true, {1280, 720}}}) {
    c.expand = k.expand;
    // The canvas is asked about a screen passed in, so Input keeps its own size during this loop.
    const glm::vec2 size = c.rect(k.screen).size();
    EXPECT_NEAR(size.x, k.canvasSize.x, 0.01f) << k.screen.x << "x" << k.screen.y << " expand " << k.expand;
    EXPECT_NEAR(size.y, k.canvasSize.y, 0.01f) << k.screen.x << "x" << k.screen.y << " expand " << k.expand;
  }
  // Both settings go back to their starting values, as the rectangles below are worked out for
  // 1280x720.
  c.expand = false;
  Input::setScreenSize(1280, 720);

  // Halving the panel about its centre pulls its corner element in with it.
  panel.transform().setLocalScale(Vector3(0.5f, 0.5f, 1));
  // The centre is (640, 360), and each distance from it is halved. The corner's left edge, for
  // example, goes from 1170 to 640 + 530 / 2 = 905, and its lower edge from 15 to 360 - 345 / 2 =
  // 187.5.
  EXPECT_EQ(rect(panel), (UIRect{{330, 185}, {950, 535}}));
  EXPECT_EQ(rect(corner), (UIRect{{905, 187.5f}, {955, 212.5f}}));

  canvas.getComponent<Canvas>()->setEnabled(false);
  EXPECT_FALSE(UI::screenRect(corner).has_value()) << "nothing is laid out under a disabled canvas";
}

TEST(ButtonWiring, BadOnClickEntriesRefuseTheSceneNamingTheFieldAndTheEntry) {
  struct Case {
    const char* entry;
    const char* why;
  } cases[] = {
      {"Nobody#UiProbe.Ping", "object 'Nobody' does not exist"},
      {"Probe#Unheard.Ping", "'Unheard' is not a component type"},
      {"Probe#Image.Ping", "has no Image component"},
      {"Probe#UiProbe.Pong", "has no operation 'Pong'"},
      {"Probe#UiProbe.Count true", "takes an int, not a bool"},
      {"Probe#UiProbe.Count 0.5", "takes an int, not a float"},
      {"Probe#UiProbe.Count", "takes an int, not no argument"},
      {"Probe#UiProbe.Ping 1", "takes no argument, not an int"},
      {"Probe#UiProbe.Count 3x", "argument '3x' is not"},
      {"Probe#UiProbe.Count 1 2", "more than one argument"},
      {"Probe.Ping", "has no '#'"},
      {"Probe#UiProbe", "does not name ComponentType.Operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Each bad entry is tried in a fresh engine, so an error can only come from the scene just
    // written.
    UiFixture f;
    // A valid entry stands first so that the bad one has index 1. This shows that the error counts
    // entries from zero and points to the right one.
    f.writeScene("Test", menuScene(std::string(R"(["Probe#UiProbe.Ping", ")") + c.entry + "\"]"));
    std::string error = f.loadError("Test");
    EXPECT_NE(error.find("Canvas/Play"), std::string::npos) << error;
    EXPECT_NE(error.find("onClick"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("entry 1 '") + c.entry + "'"), std::string::npos) << error;
    // The object, the field, the entry and the reason are tested apart, as an author needs all
    // four to mend a scene.
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  UiFixture f;
  // The object part of an entry may be a path with slashes, and a button may name itself as the
  // target.
  f.writeScene("Test", menuScene(R"(["Probe#UiProbe.Scale 3", "Canvas/Play#Behaviour.Ping"])"));
  std::string error = f.loadError("Test");
  EXPECT_NE(error.find("Behaviour has no operation 'Ping'"), std::string::npos)
      << "a whole number fits a float operation; a base type name is looked up as that type: " << error;
}

TEST(Slider, TheValueIsClampedOnSetAndWhenTheBoundsChange) {
  UiFixture f;
  Scene& s = f.loadText(R"({ "objects": [
    { "name": "Bar", "components": [ { "type": "Slider", "minValue": 0, "maxValue": 100, "value": 250 } ] } ] })");
  f.step();
  Slider& bar = *s.findObject("Bar")->getComponent<Slider>();
  EXPECT_EQ(bar.value(), 100) << "a scene value outside the range reads back clamped";

  // The steps all act on the same slider, so each expected value depends on those before it.
  // Reordering them would change the results.
  struct Step {
    const char* what;
    void (*apply)(Slider&);
    float expected;
  } steps[] = {
      {"set inside", [](Slider& b) { b.setValue(42.5f); }, 42.5f},
      {"set below", [](Slider& b) { b.setValue(-5); }, 0},
      {"set above", [](Slider& b) { b.setValue(1e9f); }, 100},
      {"not a number is ignored", [](Slider& b) { b.setValue(std::nanf("")); }, 100},
      {"lowering the maximum pulls the value down", [](Slider& b) { b.setMaxValue(30); }, 30},
      {"raising it again does not bring it back", [](Slider& b) { b.setMaxValue(100); }, 30},
      {"raising the minimum pushes it up", [](Slider& b) { b.setMinValue(60); }, 60},
      {"whole numbers round", [](Slider& b) { b.setMinValue(0), b.setWholeNumbers(true), b.setValue(7.6f); }, 8},
      {"crossed bounds give the minimum", [](Slider& b) { b.setMinValue(50), b.setMaxValue(10); }, 50},
  };
  for (const Step& st : steps) {
    // Clamping changes the stored value itself: a maximum of 30 turns 100 into 30, and a later
    // maximum of 100 leaves it there. In the last step the minimum of 50 first lifts 8 to 50, and
    // the maximum of 10 then cannot pull it below that minimum.
    st.apply(bar);
    EXPECT_EQ(bar.value(), st.expected) << st.what;
  }
  // The last step left the minimum at 50 and the maximum at 10, so there is no range to measure
  // the value against.
  EXPECT_EQ(bar.normalizedValue(), 0) << "an empty range draws as empty";
}

}  // namespace
}  // namespace tri

namespace tri {
namespace {

TEST(UiDrawing, ElementsAreVisitedInTheOrderTheHitTestReadsBackwardsAndHiddenPartsAreLeftOut) {
  test::EngineFixture f;
  // Top is listed first, but its sorting order of 5 puts it after Base. Off is inactive, and
  // Hidden is a disabled canvas that takes Inside out with it. A and Last have nothing to draw yet
  // are still visited, so a drawing callback has to check what an object carries.
  Scene& s = f.loadText(R"({ "objects": [
    { "name": "Top", "components": [ { "type": "Canvas", "sortingOrder": 5 } ],
      "children": [ { "name": "Over", "components": [ { "type": "RectLayout" }, { "type": "Image" } ] } ] },
    { "name": "Base", "components": [ { "type": "Canvas" } ],
      "children": [
        { "name": "Panel", "components": [ { "type": "Image" } ],
          "children": [ { "name": "A", "components": [ { "type": "RectLayout" } ] },
                        { "name": "Off", "active": false },
                        { "name": "B", "components": [ { "type": "RectLayout", "extraSize": [50, 40, 0] } ] } ] },
        { "name": "Hidden", "components": [ { "type": "Canvas", "enabled": false } ],
          "children": [ { "name": "Inside" } ] },
        { "name": "Last" } ] }
  ] })");
  f.step();
  std::vector<std::string> order;
  std::vector<UIRect> rects;
  // Paths and rectangles are stored in step, so the same index in both lists means the same
  // element.
  UI::forEachDrawn(s, [&](GameObject& o, const UIRect& r) {
    order.push_back(o.path());
    rects.push_back(r);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"Base", "Base/Panel", "Base/Panel/A", "Base/Panel/B", "Base/Last", "Top",
                                             "Top/Over"}))
      << "canvases by sorting order, parents before children, later siblings later";
  // Each rectangle is the one the hit test uses.
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto expected = UI::screenRect(*s.findPath(order[i]));
    // Stops the test at a missing rectangle, because the next line reads through the optional.
    ASSERT_TRUE(expected) << order[i];
    EXPECT_EQ(rects[i], *expected) << order[i];
  }
  // Panel has an Image and fills its canvas, so it lies under this point too. The hit must come
  // from the higher canvas.
  EXPECT_EQ(UI::hitTest(s, {640, 360})->path(), "Top/Over") << "the last drawn is hit first";
}

}  // namespace
}  // namespace tri
