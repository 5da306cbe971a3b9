#include <gtest/gtest.h>

#include <string>

#include "forms/ControlSwitchScript.h"
#include "mission/MissionFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Animator.h"
#include "platform/present/MeshRenderer.h"

namespace tri::test {
namespace {

// The change of form as the player sees it in the real gameplay scene: the selected robot's body,
// parts that stay above the ground all through the change, and an end pose that is the arriving
// form's own, so the hand-over shows no jump.
class TransformationLook : public MissionTest {
 public:
  GameObject& at(const std::string& path) {
    auto o = f.scene().findPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  // A part's pose in its form's frame (the form object or the transformation model).
  static Vector3 inRoot(const Transform& root, const Transform& part) { return root.inverseTransformPoint(part.position()); }
};

struct Change {
  const char* start;  // the switcher's operation
  const char* model;  // the transformation model it shows
  const char* form;   // the form object that arrives
  float length;       // the clip's length, seconds
  // Parts of the arriving form, each as drawn on the form object and as moved in the model.
  std::vector<std::pair<std::string, std::string>> parts;
};

TEST_F(TransformationLook, EachRobotChangesWithItsOwnPartsAboveGroundAndEndsInTheFormsPose) {
  const std::vector<Change> changes = {
      {"Tank", "RobotToTank", "TankPlayer", 1.5f,
       {{"Hull/R/Hull", "R/Hull"}, {"Turret/R/Turret", "R/Turret"}, {"TrackLeft/R/TrackLeft", "R/TrackLeft"},
        {"Gun/Barrel0/Mesh", "R/Barrel"}}},
      {"Bird", "RobotToBird", "BirdPlayer", 2.0f,
       {{"Body/R/Body", "R/Body"}, {"Wings/R/WingLeft", "R/WingLeft"}, {"Wings/R/WingRight", "R/WingRight"}}},
  };
  auto withRobot = [](std::string path, int n) {
    for (std::size_t p; (p = path.find("R/")) != std::string::npos && (p == 0 || path[p - 1] == '/');)
      path.replace(p, 1, "Robot" + std::to_string(n));
    return path;
  };
  for (int n = 1; n <= 3; ++n) {
    for (const Change& c : changes) {
      SCOPED_TRACE("robot " + std::to_string(n) + ", " + c.start);
      freshRun();
      store("SelectedBus", n);
      loadGameplay();
      f.step();
      const std::string robotBody = "Player/RoboPlayer/Body/Robot";
      for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(at(robotBody + std::to_string(k)).activeSelf(), k == n) << "the robot's body follows the shop";

      auto& switcher = *f.scene().findFirst<ControlSwitchScript>();
      invokeOperation(switcher, c.start, CallArg{}, nullptr);
      GameObject& model = at(std::string("Player/") + c.model);
      ASSERT_TRUE(model.activeInHierarchy());
      GameObject& variant = at(std::string("Player/") + c.model + "/Robot" + std::to_string(n));
      EXPECT_TRUE(variant.activeSelf());

      // Through the clip no part's pivot leaves the ground's upper side.
      float lowest = 1e9f;
      float t = 0;
      const float dt = 1.0f / 60.0f;
      while (t < c.length - 0.05f) {
        f.step();
        t += dt;
        for (const Transform* part : variant.transform().children())
          lowest = std::min(lowest, model.transform().inverseTransformPoint(part->position()).y);
      }
      EXPECT_GE(lowest, -0.01f) << "a part sank below the ground";

      GameObject& form = at(std::string("Player/") + c.form);
      for (const auto& [onForm, inModel] : c.parts) {
        SCOPED_TRACE(onForm);
        const Transform& a = at(std::string("Player/") + c.form + "/" + withRobot(onForm, n)).transform();
        const Transform& b = at(std::string("Player/") + c.model + "/" + withRobot(inModel, n)).transform();
        Vector3 pa = inRoot(form.transform(), a), pb = inRoot(model.transform(), b);
        EXPECT_NEAR(glm::distance(pa, pb), 0.0f, 0.02f) << "the model's part ends where the form draws it";
        EXPECT_NEAR(b.worldScale().x / a.worldScale().x, 1.0f, 0.02f);
        const Quaternion ra = glm::inverse(form.transform().rotation()) * a.rotation();
        const Quaternion rb = glm::inverse(model.transform().rotation()) * b.rotation();
        EXPECT_GT(std::abs(glm::dot(ra, rb)), 0.9995f) << "and turned the same way";
      }
      f.stepSeconds(0.2f);
      EXPECT_TRUE(form.activeSelf()) << "the change hands over at the clip's end";
      EXPECT_FALSE(model.activeSelf());
    }
  }
}

// Every part a clip moves exists in the scenes that play it: a misspelt path would leave the part
// standing still, which only shows on screen.
TEST_F(TransformationLook, EveryTrackOfEveryAnimatorFindsItsPart) {
  for (const char* scene : {"Gameplay", "MBL"}) {
    SCOPED_TRACE(scene);
    f.load(scene);
    std::vector<GameObject*> todo = f.scene().rootObjects();
    int tracks = 0;
    while (!todo.empty()) {
      GameObject* o = todo.back();
      todo.pop_back();
      for (const Transform* c : o->transform().children()) todo.push_back(&c->gameObject());
      auto animator = o->getComponent<Animator>();
      if (!animator || !animator->controller) continue;
      for (const auto& st : animator->controller->states())
        for (const auto& tr : st.tracks) {
          ++tracks;
          EXPECT_NE(o->transform().find(tr.path), nullptr)
              << o->path() << ": " << animator->controller->name() << " state " << st.name << " moves " << tr.path;
        }
    }
    EXPECT_GT(tracks, 0);
  }
}

}  // namespace
}  // namespace tri::test
