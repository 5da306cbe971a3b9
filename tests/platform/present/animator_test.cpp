/*
 * Runs Animator components in small JSON scenes and reads back their state, clip time, logged
 * errors and the pose of the objects below them. A controller is written as an asset before the
 * scene that names it is loaded; then the engine is stepped and game time moves the clip on.
 * Animation events reach a probe behaviour that appends to one static list, emptied before a test
 * body runs. Controllers with mistakes go through a scene load that must fail, and its error text
 * is searched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/Animator.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// Stands in for a game component that an animation event calls (the transformation models' forwarder).
class AnimEventProbe : public Behaviour {
 public:
  std::string label;
  // Makes the probe deactivate its own object while the event is still being handed round, when a
  // second behaviour could miss it.
  bool hideOnFinish = false;
  // One list for all probes, so it also shows the order in which they were called. It outlives a
  // test, which is why SetUp clears it.
  static std::vector<std::string> heard;

  // Scene keys and a controller's "operation" strings are matched against these names, so renaming
  // one here breaks the JSON below.
  static void describe(Describe<AnimEventProbe>& d) {
    d.field("label", &AnimEventProbe::label)
        .field("hideOnFinish", &AnimEventProbe::hideOnFinish)
        .call("Finished", &AnimEventProbe::Finished)
        .call("Step", &AnimEventProbe::Step);
  }
  // Records before hiding. The entry ends in the game time, so the tests compare just its start.
  void Finished() {
    heard.push_back(label + ":Finished@" + std::to_string(Time::time()));
    if (hideOnFinish) gameObject().setActive(false);
  }
  void Step(int n) { heard.push_back(label + ":Step" + std::to_string(n)); }
};
std::vector<std::string> AnimEventProbe::heard;

// Puts one event on each boundary of the clip, at 0 and at its full length of 1.0, where an
// inexact comparison would drop or repeat it.
const char* kModel = R"({
  "states": [ { "name": "Morph", "length": 1.0,
                "events": [ {"time": 0, "operation": "Step", "arg": 0}, {"time": 1.0, "operation": "Finished"} ] } ]
})";

// An exitTime of 1 means one whole clip: Closing leaves after 1.0 s, Shaking after 0.25 s. Closed
// has no exit but the Shake trigger, so reopening the dialog depends on the reset at activation.
const char* kDialog = R"({
  "parameters": [ {"name": "Close", "type": "bool"}, {"name": "Shake", "type": "trigger"} ],
  "defaultState": "Open",
  "states": [ {"name": "Open", "length": 0.5, "loop": true},
              {"name": "Closing", "length": 1.0},
              {"name": "Closed", "length": 1.0, "loop": true},
              {"name": "Shaking", "length": 0.25} ],
  "transitions": [ {"from": "Open", "to": "Closing", "conditions": [ {"parameter": "Close", "equals": true} ]},
                   {"from": "Closing", "to": "Closed", "exitTime": 1},
                   {"anyState": true, "to": "Shaking", "conditions": [ {"parameter": "Shake"} ]},
                   {"from": "Shaking", "to": "Open", "exitTime": 1} ]
})";

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::add<AnimEventProbe, Behaviour>("AnimEventProbe");
    AnimEventProbe::heard.clear();
    f.writeAsset("animators/model.json", kModel);
    f.writeAsset("animators/dialog.json", kDialog);
  }
  // Dereferences both look-ups unchecked, so the path must exist and its object must carry an
  // Animator.
  Animator& animatorAt(const std::string& path) { return *f.scene().findPath(path)->getComponent<Animator>(); }
  test::EngineFixture f;
};

}  // namespace

TEST_F(AnimatorTest, ClipEndEventReachesEveryBehaviourOnceAndAgainAfterReactivation) {
  f.loadText(R"({"objects": [ {"name": "Player", "children": [ {"name": "RobotToTank", "components": [
      {"type": "Animator", "controller": "asset:animators/model.json"},
      {"type": "AnimEventProbe", "label": "a", "hideOnFinish": true},
      {"type": "AnimEventProbe", "label": "b"} ]} ]} ]})");
  GameObject& model = *f.scene().findPath("Player/RobotToTank");
  Animator& anim = animatorAt("Player/RobotToTank");

  f.stepSeconds(0.5f);
  EXPECT_EQ(AnimEventProbe::heard, (std::vector<std::string>{"a:Step0", "b:Step0"})) << "an event at 0 fires on entry";
  EXPECT_NEAR(anim.normalizedTime(), 0.5f, 0.02f);
  AnimEventProbe::heard.clear();

  f.stepSeconds(1.0f);
  // Asserted, not just expected, because the two entries are indexed next.
  ASSERT_EQ(AnimEventProbe::heard.size(), 2u)
      << "both behaviours hear the end event, even after the first hides the model";
  // With position 0, rfind can match at the start alone, which makes this a prefix test that
  // ignores the recorded time.
  EXPECT_EQ(AnimEventProbe::heard[0].rfind("a:Finished", 0), 0u) << AnimEventProbe::heard[0];
  EXPECT_EQ(AnimEventProbe::heard[1].rfind("b:Finished", 0), 0u);
  EXPECT_FALSE(model.activeSelf());
  AnimEventProbe::heard.clear();

  model.setActive(true);
  EXPECT_FLOAT_EQ(anim.normalizedTime(), 0.0f) << "re-activation restarts the clip";
  // The list was cleared before the activation, so finding it empty also shows that Step0 waits
  // for game time to move.
  Time::setTimeScale(0);
  f.stepSeconds(3.0f);
  EXPECT_EQ(AnimEventProbe::heard, (std::vector<std::string>{})) << "a paused game freezes the clip";
  Time::setTimeScale(1);
  // Slightly more than the 1.0 s clip, so the end is passed despite rounding in the frame steps.
  // Two events on two probes make four entries.
  f.stepSeconds(1.05f);
  EXPECT_EQ(AnimEventProbe::heard.size(), 4u) << "Step0 and Finished again on both behaviours";
  EXPECT_FALSE(model.activeSelf());
}

TEST_F(AnimatorTest, CloseLeadsThroughClosingToClosedAndReactivationReopensWithDefaults) {
  f.loadText(R"({"objects": [ {"name": "PauseDialog", "children": [ {"name": "Panel", "components": [
      {"type": "Animator", "controller": "asset:animators/dialog.json"} ]} ]} ]})");
  Animator& anim = animatorAt("PauseDialog/Panel");
  // 2.0 s of a 0.5 s clip is four loops, so normalizedTime reaches about 4 instead of wrapping at
  // 1.
  f.stepSeconds(2.0f);
  EXPECT_TRUE(anim.isInState("Open"));
  EXPECT_GT(anim.normalizedTime(), 3.5f) << "looping states count their loops";

  anim.setBool("Close", true);
  f.step();
  EXPECT_EQ(anim.currentStateName(), "Closing");
  // The two waits fall on either side of the 1.0 s clip end: about 0.9 s, then about 1.1 s.
  f.stepSeconds(0.9f);
  EXPECT_EQ(anim.currentStateName(), "Closing") << "waits for the end of the closing clip";
  f.stepSeconds(0.2f);
  EXPECT_EQ(anim.currentStateName(), "Closed");

  GameObject& dialog = *f.scene().findPath("PauseDialog");
  // Switches the parent, not Panel itself, so the reset must also come through the hierarchy.
  dialog.setActive(false);
  dialog.setActive(true);
  EXPECT_EQ(anim.currentStateName(), "Open");
  EXPECT_FALSE(anim.getBool("Close"));
  // Had Close kept its true value, these frames would have led on to Closing.
  f.stepSeconds(1.0f);
  EXPECT_EQ(anim.currentStateName(), "Open") << "a dialog shown again stays open";
}

TEST_F(AnimatorTest, TriggerWaitsUntilConsumedAndFiresItsTransitionOnce) {
  f.loadText(R"({"objects": [ {"name": "Cam", "components": [
      {"type": "Animator", "controller": "asset:animators/dialog.json", "enabled": false} ]} ]})");
  Animator& anim = animatorAt("Cam");
  anim.setTrigger("Shake");
  f.stepSeconds(0.5f);
  EXPECT_EQ(anim.currentStateName(), "Open") << "a disabled animator does not run";

  anim.setEnabled(true);
  // Set again after enabling, so the result does not depend on whether a disabled animator keeps a
  // trigger.
  anim.setTrigger("Shake");
  f.step();
  EXPECT_EQ(anim.currentStateName(), "Shaking");
  // The transition starts from any state, Shaking included, so a trigger left set would re-enter
  // it frame after frame. Three steps of 1/60 s bring stateTime to about 0.05 s; constant restarts
  // would hold it near 0.017 s.
  f.step(3);
  EXPECT_EQ(anim.currentStateName(), "Shaking");
  EXPECT_GT(anim.stateTime(), 0.04f) << "the consumed trigger does not restart the state";
  f.stepSeconds(0.3f);
  EXPECT_EQ(anim.currentStateName(), "Open");

  anim.setTrigger("Shake");
  anim.resetTrigger("Shake");
  f.step(2);
  EXPECT_EQ(anim.currentStateName(), "Open");
}

TEST_F(AnimatorTest, WrongParameterNamesAreOneErrorLineNamingTheObject) {
  f.loadText(R"({"objects": [ {"name": "Canvas", "children": [ {"name": "Dialog", "components": [
      {"type": "Animator", "controller": "asset:animators/dialog.json"} ]} ]} ]})");
  Animator& anim = animatorAt("Canvas/Dialog");
  // The first two names do not exist; the last two do, but with the other type, and must be
  // refused just the same.
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"unknown bool", [&] { anim.setBool("Clsoe", true); }},
      {"unknown trigger", [&] { anim.setTrigger("Shak"); }},
      {"trigger as bool", [&] { anim.setBool("Shake", true); }},
      {"bool as trigger", [&] { anim.setTrigger("Close"); }},
  };
  for (const auto& c : cases) {
    LogCapture log;
    c.call();
    EXPECT_EQ(log.errors(), 1) << c.what << "\n" << log.dump();
    EXPECT_EQ(log.countContaining("'Canvas/Dialog'"), 1) << c.what << "\n" << log.dump();
  }
  // Had a refused call set Close or Shake after all, this frame would have left Open.
  f.step();
  EXPECT_EQ(anim.currentStateName(), "Open");
}

TEST_F(AnimatorTest, SceneLoadRefusesEventsNoBehaviourHandlesAndMalformedControllers) {
  f.writeAsset("animators/orphan.json",
               R"({"states": [ {"name": "A", "events": [ {"time": 0.5, "operation": "NoSuchOp"} ]} ]})");
  std::string error = [&] {
    f.writeScene("Test", R"({"objects": [ {"name": "Rig", "children": [ {"name": "Model", "components": [
        {"type": "Animator", "controller": "asset:animators/orphan.json"}, {"type": "AnimEventProbe"} ]} ]} ]})");
    return f.loadError("Test");
  }();
  EXPECT_NE(error.find("Rig/Model"), std::string::npos) << error;
  EXPECT_NE(error.find("NoSuchOp"), std::string::npos) << error;

  // Each row breaks one rule, and expect is a piece of the message it must produce. An event or
  // key at 2 lies outside a clip of length 1. A length of 1e-40 is above zero yet below the 0.001
  // minimum, so a check against zero alone would let it through.
  struct Case {
    const char* file;
    const char* json;
    const char* expect;
  } cases[] = {
      {"bad1", R"({"states": []})", "at least one state"},
      {"bad2", R"({"states": [ {"name": "A", "length": 1, "events": [ {"time": 2, "operation": "Step"} ]} ]})",
       "outside the clip"},
      {"bad3", R"({"states": [ {"name": "A"} ], "transitions": [ {"from": "A", "to": "B", "exitTime": 1} ]})",
       "'B', which is not a state"},
      {"bad4", R"({"parameters": [ {"name": "T", "type": "trigger"} ], "states": [ {"name": "A"} ],
                   "transitions": [ {"anyState": true, "to": "A", "conditions": [ {"parameter": "T", "equals": true} ]} ]})",
       "takes no 'equals'"},
      {"bad5", R"({"states": [ {"name": "A", "lenght": 1} ]})", "unknown key 'lenght'"},
      {"bad6", R"({"states": [ {"name": "A", "length": 0} ]})", "at least 0.001 seconds"},
      {"bad8", R"({"states": [ {"name": "A", "length": 1e-40, "loop": true} ]})", "at least 0.001 seconds"},
      {"bad7", R"({"states": [ {"name": "A"} ], )", "not valid JSON"},
      {"bad8", R"({"states": [ {"name": "A", "length": 1, "tracks": [ {"path": "P", "scale": [[2, 1, 1, 1]]} ]} ]})",
       "outside the clip"},
      {"bad9", R"({"states": [ {"name": "A", "tracks": [ {"path": "P", "position": [[0, 1, 1]]} ]} ]})",
       "[time, x, y, z]"},
  };
  for (const auto& c : cases) {
    std::string asset = std::string("animators/") + c.file + ".json";
    f.writeAsset(asset, c.json);
    // The probe gives Step a handler, so the load fails on the controller's own mistake.
    f.writeScene(
        "Test",
        std::string(R"({"objects": [ {"name": "M", "components": [ {"type": "Animator", "controller": "asset:)") +
            asset + R"("}, {"type": "AnimEventProbe"} ]} ]})");
    std::string e = f.loadError("Test");
    EXPECT_NE(e.find(asset), std::string::npos) << c.file << ": " << e;
    EXPECT_NE(e.find(c.expect), std::string::npos) << c.file << ": " << e;
  }
}

// The transformation models move their parts over the clip: the pose follows the clip time, holds
// its last key at the end, starts from the first key as soon as the model is shown, and freezes with
// the game. A part the model lacks is passed over.
TEST_F(AnimatorTest, TracksPoseThePartsAlongTheClipAndHoldTheLastKey) {
  // A key is [time, x, y, z], with rotations in degrees. Body's first scale key is at 0.5, so the
  // first half of the clip has no earlier key to blend from.
  f.writeAsset("animators/fold.json", R"({"states": [ {"name": "Fold", "length": 1.0, "tracks": [
      {"path": "Body/Arm", "position": [[0, 0, 2, 0], [1, 0, 0, 0]], "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]},
      {"path": "Body", "scale": [[0.5, 1, 1, 1], [1, 0, 0, 0]]},
      {"path": "Body/Missing", "scale": [[0, 0, 0, 0]]} ]} ]})");
  // Loaded inactive, so the pose can be checked on activation before a frame has run.
  f.loadText(R"({"objects": [ {"name": "Model", "active": false, "components": [
      {"type": "Animator", "controller": "asset:animators/fold.json"} ],
      "children": [ {"name": "Body", "children": [ {"name": "Arm"} ]} ]} ]})");
  GameObject& model = *f.scene().findPath("Model");
  Transform& arm = f.scene().findPath("Model/Body/Arm")->transform();
  Transform& body = f.scene().findPath("Model/Body")->transform();

  model.setActive(true);
  EXPECT_NEAR(arm.localPosition().y, 2.0f, 1e-4f) << "shown already in the opening pose";
  // Halfway between the keys y is 2 - 2 * 0.5 = 1 and the turn is 90 * 0.5 = 45 degrees. One frame
  // of 1/60 s turns 1.5 degrees, which is the tolerance.
  f.stepSeconds(0.5f);
  EXPECT_NEAR(arm.localPosition().y, 1.0f, 0.05f);
  EXPECT_NEAR(math::eulerAngles(arm.localRotation()).y, 45.0f, 1.5f);
  EXPECT_NEAR(body.localScale().x, 1.0f, 0.05f) << "before its first key a channel holds that key";
  Time::setTimeScale(0);
  f.stepSeconds(1.0f);
  EXPECT_NEAR(arm.localPosition().y, 1.0f, 0.05f) << "a paused game freezes the pose";
  Time::setTimeScale(1);
  // Brings the clip time to about 1.5 s. A held key does not depend on where a frame fell, so the
  // tolerances are tighter.
  f.stepSeconds(1.0f);
  EXPECT_NEAR(arm.localPosition().y, 0.0f, 1e-4f) << "past the end the last key holds";
  EXPECT_NEAR(math::eulerAngles(arm.localRotation()).y, 90.0f, 0.01f);
  EXPECT_NEAR(body.localScale().z, 0.0f, 1e-4f);
}

// The parts a clip names are looked up once and kept, so a part renamed, re-parented, destroyed or
// added while the clip plays must be seen on the next frame as a fresh look-up would see it.
TEST_F(AnimatorTest, PartsChangedWhileTheClipPlaysArePosedAsTheyStandNow) {
  // Both keys have y = 5, so the height is the same wherever the clip stands and can be compared
  // exactly.
  f.writeAsset("animators/spin.json", R"({"states": [ {"name": "Spin", "length": 1.0, "loop": true, "tracks": [
      {"path": "Body/Arm", "position": [[0, 0, 5, 0], [1, 0, 5, 0]]} ]} ]})");
  f.loadText(R"({"objects": [ {"name": "Model", "components": [
      {"type": "Animator", "controller": "asset:animators/spin.json"} ],
      "children": [ {"name": "Body", "children": [ {"name": "Arm"}, {"name": "Leg"} ]} ]},
      {"name": "Elsewhere"} ]})");
  f.step(2);
  Scene& scene = f.scene();
  Transform& body = scene.findPath("Model/Body")->transform();
  GameObject& arm = *scene.findPath("Model/Body/Arm");
  GameObject& leg = *scene.findPath("Model/Body/Leg");
  // Puts the part back at the origin and runs one frame, so a y of 5 can only have been written by
  // the animator in that frame.
  auto posedNextFrame = [&](GameObject& o) {
    o.transform().setLocalPosition(Vector3(0));
    f.step();
    return o.transform().localPosition().y == 5.0f;
  };
  ASSERT_TRUE(posedNextFrame(arm));

  arm.setName("OldArm");
  EXPECT_FALSE(posedNextFrame(arm)) << "renamed away: no longer the part the clip names";
  leg.setName("Arm");
  EXPECT_TRUE(posedNextFrame(leg)) << "renamed into the name: posed from then on";
  EXPECT_FALSE(posedNextFrame(arm));

  leg.transform().setParent(&scene.findPath("Elsewhere")->transform());
  EXPECT_FALSE(posedNextFrame(leg)) << "moved out from below the model";
  arm.setName("Arm");
  EXPECT_TRUE(posedNextFrame(arm)) << "the first part of the name is posed again";

  // The reference arm must not be used from here on. A frame runs with the part gone before
  // another of the same name is made.
  scene.destroy(arm);
  f.step();
  GameObject& fresh = scene.createObject("Arm", &body);
  EXPECT_TRUE(posedNextFrame(fresh)) << "a part made after the old one was destroyed";
}
