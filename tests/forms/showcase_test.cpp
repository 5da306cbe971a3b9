/*
 * Checks that animationandler answers a request by showing one object of its list and hiding the
 * others half a second later. Most tests run on a small stage built by stage(), where objects 0
 * and 2 are visible at first, so an unchanged stage reads as 0, 2. The last test lets the real
 * menu scene make the requests itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/animationandler.h"
#include "menu/MenuFixture.h"
#include "platform/core/Time.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;

// The showcase switcher on a small stage of four objects, and the menu scene's own cycle.
class Showcase : public MenuTest {
 public:
  // Loads the stage only when the current scene has no switcher, so repeated calls within a test
  // reach the same component and its pending requests survive.
  animationandler& stage() {
    Scene* current = f.engine().scenes().current();
    if (!current || !current->findFirst<animationandler>()) {
      f.loadText(R"({"objects": [{"name": "Stage", "components": [
          {"type": "animationandler", "All": ["Stage/A", "Stage/B", "Stage/C", "Stage/D"]}],
        "children": [{"name": "A"}, {"name": "B", "active": false}, {"name": "C"}, {"name": "D", "active": false}]}]})",
                 "MBL");
    }
    return *f.scene().findFirst<animationandler>();
  }
  std::vector<int> shown() { return shownEntries(f.scene().findFirst<animationandler>()->All); }
};

TEST_F(Showcase, ARequestShowsExactlyItsObjectHalfASecondLater) {
  struct Case {
    void (animationandler::*request)();
    int index;
  };
  for (const Case& c : {Case{&animationandler::RobotToEagle, 0}, Case{&animationandler::EagletoRobot, 1},
                        Case{&animationandler::RobotToTank, 2}, Case{&animationandler::TankToRobot, 3}}) {
    SCOPED_TRACE(c.index);
    freshRun();
    (stage().*c.request)();
    f.stepSeconds(0.45f);
    EXPECT_THAT(shown(), ElementsAre(0, 2)) << "nothing changes before the delay";
    f.stepSeconds(0.1f);
    EXPECT_THAT(shown(), ElementsAre(c.index));
  }
}

// The requests fall due at 0.5 s and 0.7 s. The checks at 0.55 s and 0.75 s each see one of them,
// and the last, a second later, shows that nothing else was pending.
TEST_F(Showcase, TwoRequestsWithinHalfASecondBothRunInOrderAndTheLaterStays) {
  stage().RobotToTank();
  f.stepSeconds(0.2f);
  stage().EagletoRobot();
  f.stepSeconds(0.35f);
  EXPECT_THAT(shown(), ElementsAre(2)) << "the first request's object comes first";
  f.stepSeconds(0.2f);
  EXPECT_THAT(shown(), ElementsAre(1));
  f.stepSeconds(1);
  EXPECT_THAT(shown(), ElementsAre(1));
}

TEST_F(Showcase, WhileTimeStandsStillARequestWaits) {
  stage().TankToRobot();
  Time::setTimeScale(0);
  f.stepSeconds(2);
  EXPECT_THAT(shown(), ElementsAre(0, 2));
  Time::setTimeScale(1);
  f.stepSeconds(0.55f);
  EXPECT_THAT(shown(), ElementsAre(3));
}

// The menu's showcase plays the four changes of form in turn, each half a second after its cue.
TEST_F(Showcase, TheMenuScenesShowcaseCyclesThroughTheFourChangesOfForm) {
  store("AlreadyRated", 1);
  arrive();
  f.stepSeconds(0.55f);
  EXPECT_THAT(shown(), ElementsAre(0));
  // The checks come 0.55, 3.05, 5.55, 8.05 and 10.55 s after arrival; the fifth finds object 0
  // again, so the cycle wraps round.
  for (int next : {1, 2, 3, 0}) {
    f.stepSeconds(2.5f);
    EXPECT_THAT(shown(), ElementsAre(next));
  }
}

}  // namespace
}  // namespace tri::test
