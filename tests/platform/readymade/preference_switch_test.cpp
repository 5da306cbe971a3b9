#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

const char* kScene = R"({"objects": [ {"name": "Form", "active": false, "components": [
    {"type": "PreferenceSwitch", "key": "SelectedBus", "options": ["Form/Body1", "Form/Body2", "Form/Body3"]} ],
    "children": [ {"name": "Body1"}, {"name": "Body2"}, {"name": "Body3"} ]} ]})";

bool shown(test::EngineFixture& f, const char* path) { return f.scene().findPath(path)->activeSelf(); }

}  // namespace

// The player's body follows the robot chosen in the shop; a value the list cannot show falls back
// to the first body rather than to none, and showing the form again picks up a new choice.
TEST(PreferenceSwitchTest, ShowsTheChosenObjectEachTimeItIsEnabled) {
  test::EngineFixture f;
  struct Case {
    int stored;  // 0: key absent (first, before anything is stored)
    int expected;
  } cases[] = {{0, 1}, {2, 2}, {3, 3}, {1, 1}, {4, 1}, {-7, 1}};
  for (const auto& c : cases) {
    f.loadText(kScene);
    if (c.stored != 0) Prefs::setInt("SelectedBus", c.stored);
    ASSERT_EQ(Prefs::hasKey("SelectedBus"), c.stored != 0);
    f.scene().findPath("Form")->setActive(true);
    for (int i = 1; i <= 3; ++i) {
      std::string path = "Form/Body" + std::to_string(i);
      EXPECT_EQ(shown(f, path.c_str()), i == c.expected) << "stored " << c.stored << ", " << path;
    }
  }
  Prefs::setInt("SelectedBus", 3);
  f.scene().findPath("Form")->setActive(false);
  Prefs::setInt("SelectedBus", 2);
  f.scene().findPath("Form")->setActive(true);
  EXPECT_TRUE(shown(f, "Form/Body2"));
  EXPECT_FALSE(shown(f, "Form/Body3"));
}

TEST(PreferenceSwitchTest, SceneLoadRefusesAMissingKeyOrOption) {
  test::EngineFixture f;
  f.writeScene("Test", R"({"objects": [ {"name": "Form", "components": [
      {"type": "PreferenceSwitch", "options": ["Form/A"]} ], "children": [ {"name": "A"} ]} ]})");
  std::string e = f.loadError("Test");
  EXPECT_NE(e.find("'key'"), std::string::npos) << e;
  f.writeScene("Test", R"({"objects": [ {"name": "Form", "components": [
      {"type": "PreferenceSwitch", "key": "SelectedBus", "options": ["Form/Missing"]} ]} ]})");
  e = f.loadError("Test");
  EXPECT_NE(e.find("Form/Missing"), std::string::npos) << e;
}
