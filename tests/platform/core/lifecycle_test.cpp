/*
 * Pins down when the engine calls a component's callbacks and in which order, from waking to
 * removal. A recording component writes each callback into one shared list; a test does something
 * to a scene, steps frames, and compares the list taken since the last look. Because that list is
 * global, tests empty it after their set-up so that only the events of interest remain. Waking,
 * enabling and disabling happen inside the call that causes them, while starts, updates and
 * removals wait for the next step. The template tests add that a removed copy may be reused
 * without showing any trace of its earlier life.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/scene/Assets.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {
// Global because the engine creates some of the recorders itself, from templates and copies, and a
// test has no chance to hand those a list of its own.
std::vector<std::string> g_events;

// Writes "label:Callback" for each callback it gets. Only what describe() lists can be set from a
// template; touchTarget is left out on purpose of the tests that need state which no template
// mentions.
class Recorder : public Behaviour {
 public:
  std::string label = "?";
  Handle<GameObject> target;
  bool touchTarget = false;

  static void describe(Describe<Recorder>& d) {
    d.field("label", &Recorder::label).field("target", &Recorder::target).call("Ping", &Recorder::Ping);
  }
  void Ping() { g_events.push_back(label + ":Ping@" + std::to_string(Time::time())); }
  void Awake() override { g_events.push_back(label + ":Awake"); }
  void OnEnable() override { g_events.push_back(label + ":OnEnable"); }
  void Start() override { g_events.push_back(label + ":Start"); }
  void Update() override {
    // Comes before the event is written: with no target this throws, so a failed Update leaves no
    // entry in the list.
    if (touchTarget) target->setName("touched");
    g_events.push_back(label + ":Update");
  }
  void OnDisable() override { g_events.push_back(label + ":OnDisable"); }
  void OnDestroy() override { g_events.push_back(label + ":OnDestroy"); }
};

// The string is the name that the templates below give as "type", so it has to be registered
// before one of them is loaded.
void registerTypes() { TypeRegistry::add<Recorder, Behaviour>("TestRecorder"); }

// The label is set after the component has been added, so a callback that runs during the adding
// is recorded under "?". Tests that add to a live scene call take() before they compare.
Recorder& record(GameObject& o, const std::string& label) {
  auto& r = o.addComponent<Recorder>();
  r.label = label;
  return r;
}

// Returns the events since the last call and empties the list, so each comparison covers only what
// happened in between. Calling it without using the result just clears the list.
std::vector<std::string> take() {
  auto out = g_events;
  g_events.clear();
  return out;
}

using Events = std::vector<std::string>;

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTypes();
    g_events.clear();
  }
  test::EngineFixture f;
};
}  // namespace

// Parent and child each wake and are enabled before the next object's turn, but all starts come
// before the first update. The inactive object appears in neither list.
TEST_F(Lifecycle, LoadWakesActiveObjectsInHierarchyOrderThenStartsBeforeTheFirstUpdate) {
  f.engine();
  auto scene = std::make_unique<Scene>("Test", 0);
  GameObject& p = scene->createObject("P");
  GameObject& c = scene->createObject("C", &p.transform());
  GameObject& off = scene->createObject("Off");
  off.setActive(false);
  record(p, "P");
  record(c, "C");
  record(off, "Off");
  EXPECT_TRUE(take().empty()) << "nothing runs while a scene is being built";

  // Handing the scene to the engine is what wakes it; the step afterwards runs the starts and
  // updates.
  f.engine().scenes().adopt(std::move(scene));
  EXPECT_EQ(take(), (Events{"P:Awake", "P:OnEnable", "C:Awake", "C:OnEnable"}));
  f.step();
  EXPECT_EQ(take(), (Events{"P:Start", "C:Start", "P:Update", "C:Update"}));
}

// The child is switched off through its parent, yet its own flag stays true, which is why it comes
// back with the parent. Waking and starting happen once in a component's life, so the return shows
// only OnEnable and then Update.
TEST_F(Lifecycle, DeactivatingAParentDisablesTheSubtreeAtOnceAndReactivationDoesNotWakeAgain) {
  Scene& s = f.emptyScene();
  GameObject& p = s.createObject("P");
  GameObject& c = s.createObject("C", &p.transform());
  record(p, "P");
  record(c, "C");
  f.step();
  take();

  p.setActive(false);
  EXPECT_EQ(take(), (Events{"P:OnDisable", "C:OnDisable"}));
  EXPECT_FALSE(c.activeInHierarchy());
  EXPECT_TRUE(c.activeSelf());
  f.step();
  EXPECT_TRUE(take().empty());

  p.setActive(true);
  EXPECT_EQ(take(), (Events{"P:OnEnable", "C:OnEnable"}));
  f.step();
  EXPECT_EQ(take(), (Events{"P:Update", "C:Update"}));

  // An object that was never active wakes on its first activation and starts next frame.
  GameObject& late = s.createObject("Late");
  // Made inactive before the recorder is added, so that the component has never been awake when
  // the object is activated below.
  late.setActive(false);
  record(late, "L");
  EXPECT_TRUE(take().empty());
  late.setActive(true);
  EXPECT_EQ(take(), (Events{"L:Awake", "L:OnEnable"}));
  f.step();
  // The late object's Start runs ahead of every Update of the frame, though its own Update comes
  // last.
  EXPECT_EQ(take(), (Events{"L:Start", "P:Update", "C:Update", "L:Update"}));

  // A disabled component is skipped; re-enabling runs OnEnable only.
  s.findObject("C")->getComponent<Recorder>()->setEnabled(false);
  EXPECT_EQ(take(), (Events{"C:OnDisable"}));
  f.step();
  EXPECT_EQ(take(), (Events{"P:Update", "L:Update"}));
}

// One reference points at a part of the prototype and the other at an object outside it. The first
// must lead to the copy's own part, or changing the copy would reach into the original; the second
// has no counterpart in the copy and stays as it is.
TEST_F(Lifecycle, InstantiateWakesInsideTheCallAndRemapsReferencesIntoTheCopy) {
  Scene& s = f.emptyScene();
  GameObject& proto = s.createObject("Proto");
  GameObject& part = s.createObject("Part", &proto.transform());
  GameObject& outside = s.createObject("Outside");
  Recorder& r = record(proto, "X");
  r.target = &part;
  Recorder& r2 = record(part, "Y");
  r2.target = &outside;
  f.step();
  take();

  GameObject& copy = s.instantiate(proto, {1, 2, 3}, math::euler(0, 90, 0));
  EXPECT_EQ(take(), (Events{"X:Awake", "X:OnEnable", "Y:Awake", "Y:OnEnable"}));
  EXPECT_NE(&copy, &proto);
  EXPECT_EQ(copy.transform().position(), Vector3(1, 2, 3));
  Recorder* cr = copy.getComponent<Recorder>().get();
  ASSERT_NE(cr, nullptr);
  EXPECT_EQ(cr->target.get(), &copy.transform().getChild(0).gameObject()) << "inside the copy: remapped";
  EXPECT_EQ(copy.transform().getChild(0).gameObject().getComponent<Recorder>()->target.get(), &outside)
      << "outside the copy: kept";
  f.step();
  Events e = take();
  EXPECT_EQ(std::count(e.begin(), e.end(), "X:Start"), 1);
  // Two updates, from the prototype and its copy, but one start: the prototype had started in the
  // earlier step.
  EXPECT_EQ(std::count(e.begin(), e.end(), "X:Update"), 2);
}

// Bullets and effects are copied many times a second; a removed copy of a template comes back as
// the next copy of it, and nothing about the new copy shows that it was used before.
TEST_F(Lifecycle, ARemovedTemplateCopyComesBackAsAFreshCopyOfItsTemplate) {
  f.writeTemplate("Shot", R"({"name": "Shot", "components": [{"type": "TestRecorder", "label": "S", "target": "Shot/Tip"}],
    "children": [{"name": "Tip", "position": [0, 0, 1]}]})");
  Scene& s = f.emptyScene();
  std::string error;
  TemplateRef shot = f.engine().assets().loadTemplate("Shot", &error);
  ASSERT_TRUE(shot) << error;
  GameObject& first = s.instantiate(shot, {0, 0, 0}, math::kIdentity);
  Recorder& r = *first.getComponent<Recorder>();
  r.touchTarget = true;  // state of its own, not in the template: renames the tip on its Update
  r.label = "changed";
  first.setTag("Hit");
  first.transform().getChild(0).setLocalPosition({5, 5, 5});
  // Taken while the copy is alive. The same object may be handed out again later, and these
  // handles must not come back to life with it.
  Handle<GameObject> oldObject(&first);
  Handle<Recorder> oldRecorder(&r);
  f.step();
  // Makes sure the rename really happened, so that finding "Tip" again further down proves a
  // reset.
  ASSERT_EQ(s.findObject("touched").get(), &first.transform().getChild(0).gameObject());
  s.destroy(first);
  f.step();
  EXPECT_EQ(s.pooledCopies(shot), 1u);
  EXPECT_FALSE(oldObject);
  // Created between the removal and the reuse. If the reused copy kept its old place in the
  // scene's order it would come before this one; as a new object it has to come after.
  GameObject& before = s.createObject("Before");
  record(before, "B");
  take();

  GameObject& second = s.instantiate(shot, {1, 2, 3}, math::kIdentity);
  EXPECT_EQ(s.pooledCopies(shot), 0u) << "the kept copy was taken";
  EXPECT_EQ(take(), (Events{"S:Awake", "S:OnEnable"})) << "woken again, inside the call";
  Recorder& r2 = *second.getComponent<Recorder>();
  EXPECT_EQ(r2.label, "S");
  EXPECT_FALSE(r2.touchTarget) << "its own state is back to what a fresh component has";
  EXPECT_EQ(second.tag(), "Untagged");
  EXPECT_EQ(second.transform().position(), Vector3(1, 2, 3));
  GameObject& tip = second.transform().getChild(0).gameObject();
  EXPECT_EQ(r2.target.get(), &tip) << "its reference points into itself";
  EXPECT_EQ(tip.name(), "Tip");
  EXPECT_EQ(tip.transform().localPosition(), Vector3(0, 0, 1));
  EXPECT_EQ(s.findObject("Tip").get(), &tip);
  EXPECT_EQ(s.findObject("touched"), nullptr);
  EXPECT_EQ(s.findFirst<Recorder>().get(), before.getComponent<Recorder>().get()) << "found after what came before it";
  EXPECT_FALSE(oldObject) << "handles to the removed copy stay null";
  EXPECT_FALSE(oldRecorder);
  f.step();
  EXPECT_EQ(take(), (Events{"B:Start", "S:Start", "B:Update", "S:Update"})) << "started anew, in creation order";
}

// A copy destroyed before its own later removal came due (a bullet that hit before its lifetime
// ended) is kept and handed out again; that old removal must not take the new copy with it.
TEST_F(Lifecycle, AnEarlierCopysLaterRemovalDoesNotRemoveTheCopyThatReusesIt) {
  f.writeTemplate("Shot", R"({"name": "Shot", "components": [{"type": "TestRecorder", "label": "S"}]})");
  Scene& s = f.emptyScene();
  std::string error;
  TemplateRef shot = f.engine().assets().loadTemplate("Shot", &error);
  ASSERT_TRUE(shot) << error;
  GameObject& first = s.instantiate(shot, {0, 0, 0}, math::kIdentity);
  // Two removals for one object: this one is due after a second, and the immediate one below comes
  // first and puts the copy in the pool.
  s.destroy(first, 1.0f);
  f.step();
  s.destroy(first);
  f.step();
  ASSERT_EQ(s.pooledCopies(shot), 1u);
  s.instantiate(shot, {0, 0, 0}, math::kIdentity);
  // Runs past the one second at which the old removal was due; the new copy must still be found.
  f.stepSeconds(1.5f);
  EXPECT_NE(s.findObject("Shot"), nullptr);
}

// Only a copy with its template's shape can be put back whole; any other is freed as before.
TEST_F(Lifecycle, ACopyWhoseTreeWasChangedIsFreedNotKept) {
  f.writeTemplate("Shot", R"({"name": "Shot", "components": [{"type": "TestRecorder", "label": "S"}],
    "children": [{"name": "Tip"}]})");
  Scene& s = f.emptyScene();
  std::string error;
  TemplateRef shot = f.engine().assets().loadTemplate("Shot", &error);
  ASSERT_TRUE(shot) << error;
  struct Case {
    const char* name;
    // A plain function pointer is enough, since none of the changes captures anything.
    void (*change)(Scene&, GameObject&);
  };
  const Case cases[] = {
      {"a component added", [](Scene&, GameObject& o) { record(o, "extra"); }},
      {"a child removed", [](Scene& sc, GameObject& o) { sc.destroy(o.transform().getChild(0).gameObject()); }},
      {"a child added", [](Scene& sc, GameObject& o) { sc.createObject("More", &o.transform()); }},
  };
  for (const Case& c : cases) {
    GameObject& copy = s.instantiate(shot, {0, 0, 0}, math::kIdentity);
    c.change(s, copy);
    // Lets the change settle before the copy is destroyed; the removed child, for one, is gone
    // only at the end of a frame.
    f.step();
    s.destroy(copy);
    f.step();
    // An empty pool means that the copy was not kept, so the next case also starts from a newly
    // built one.
    EXPECT_EQ(s.pooledCopies(shot), 0u) << c.name;
    EXPECT_EQ(s.findObject("Shot"), nullptr) << c.name;
  }
}

// A destroyed object still gets the Update of its last frame. Removal then goes from the child up
// to the parent, and each object is disabled before it is destroyed.
TEST_F(Lifecycle, DestroyRemovesAtTheEndOfTheFrameChildrenFirstAndHandlesReadNull) {
  Scene& s = f.emptyScene();
  GameObject& p = s.createObject("P");
  GameObject& c = s.createObject("C", &p.transform());
  record(p, "P");
  record(c, "C");
  Handle<GameObject> hp(&p);
  Handle<Recorder> hc(c.getComponent<Recorder>().get());
  f.step();
  take();

  s.destroy(p);
  s.destroy(p);  // twice is harmless
  EXPECT_TRUE(hp) << "still there until the end of the frame";
  EXPECT_TRUE(p.destroyRequested());
  // The request covers the whole subtree at once, although only the parent was named.
  EXPECT_TRUE(c.destroyRequested());
  f.step();
  EXPECT_EQ(take(), (Events{"P:Update", "C:Update", "C:OnDisable", "C:OnDestroy", "P:OnDisable", "P:OnDestroy"}));
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  // Using a handle whose object is gone throws instead of reading freed memory.
  EXPECT_THROW(hp->name(), MissingReferenceError);
  EXPECT_EQ(s.findObject("P"), nullptr);
  EXPECT_EQ(s.findFirst<Recorder>(), nullptr);

  // A delayed removal waits for game time, not frames.
  GameObject& later = s.createObject("Later");
  s.destroy(later, 0.5f);
  f.step(20);
  EXPECT_NE(s.findObject("Later"), nullptr);
  // The half second falls between the 20th and the 35th step of the default length.
  f.step(15);
  EXPECT_EQ(s.findObject("Later"), nullptr);
}

// An exception in one callback is caught and logged with the callback, the type and the object,
// and the frame goes on with the next component.
TEST_F(Lifecycle, AMissingReferenceLogsOneLineAndTheNextCallbackStillRuns) {
  Scene& s = f.emptyScene();
  GameObject& a = s.createObject("Holder");
  Recorder& broken = record(a, "A");
  broken.touchTarget = true;  // target never set
  record(s.createObject("Next"), "B");
  f.step();
  take();
  // Set up only after the first step, in which the same Update had already failed, so that the
  // count of one belongs to a single frame.
  LogCapture log;
  f.step();
  EXPECT_EQ(log.errors(), 1) << log.dump();
  EXPECT_EQ(log.countContaining("Update of TestRecorder on 'Holder'"), 1) << log.dump();
  EXPECT_EQ(log.countContaining("missing reference"), 1) << log.dump();
  EXPECT_EQ(take(), (Events{"B:Update"}));
}

TEST_F(Lifecycle, FindFirstAndFindAllSeeOnlyActiveObjectsInCreationOrder) {
  Scene& s = f.emptyScene();
  GameObject& a = s.createObject("A");
  GameObject& b = s.createObject("B");
  GameObject& c = s.createObject("C");
  Recorder& ra = record(a, "a");
  Recorder& rb = record(b, "b");
  Recorder& rc = record(c, "c");
  EXPECT_EQ(s.findFirst<Recorder>().get(), &ra);
  a.setActive(false);
  EXPECT_EQ(s.findFirst<Recorder>().get(), &rb);
  EXPECT_EQ(s.findAll<Recorder>(), (std::vector<Recorder*>{&rb, &rc}));
  EXPECT_EQ(s.findObject("A"), nullptr) << "finding by name sees active objects";
  EXPECT_EQ(s.findPath("A").get(), &a) << "a path finds inactive ones too";
  // The search starts at the object itself: B has no parent and finds its own recorder.
  EXPECT_EQ(b.getComponentInParent<Recorder>().get(), &rb);
}

// The hook runs after the updates and before the removals, so a frame is shown with everything
// that was updated in it. In the next frame the handle reads null and nothing is left to update.
TEST_F(Lifecycle, ThePresentHookSeesTheFrameAfterLateUpdateBeforeItsRemovals) {
  Scene& s = f.emptyScene();
  GameObject& o = s.createObject("O");
  record(o, "O");
  f.step();
  take();
  Handle<GameObject> gone(&o);
  f.engine().setPresentHook([&] { g_events.push_back(gone ? "present: O still there" : "present: O gone"); });
  s.destroy(o);
  f.step();
  EXPECT_EQ(take(), (Events{"O:Update", "present: O still there", "O:OnDisable", "O:OnDestroy"}));
  f.step();
  EXPECT_EQ(take(), (Events{"present: O gone"}));
  // The hook refers to a local handle, so it is cleared before that handle goes out of scope.
  f.engine().setPresentHook({});
}
