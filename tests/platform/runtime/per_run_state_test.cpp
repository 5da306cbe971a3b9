/*
 * Checks that state reached through static calls, such as logs, touches, settings and quality
 * level, belongs to one engine run. The first engine changes each of them, a second one is started
 * inside it and must see starting values, and once that one is gone the first must find its own
 * values again.
 */
#include <gtest/gtest.h>

#include "platform/present/AudioLog.h"
#include "platform/present/Input.h"
#include "platform/present/ParticleLog.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "support/EngineFixture.h"

namespace tri {
namespace {

TEST(PerRunState, ASecondEngineStartsCleanAndTheFirstKeepsItsOwnState) {
  test::EngineFixture first;
  first.emptyScene();
  AudioLog::record({"Speaker", "beep", 0, true, 1, nullptr, false});
  ParticleLog::record({"Sparks", 0});
  Touch t;
  t.fingerId = 1;
  t.position = {10, 10};
  Input::queueTouch(t);
  first.step();
  ASSERT_EQ(Input::touchCount(), 1);
  ASSERT_TRUE(AdSettings::override("ads.primary.defaultReady", "false"));
  Application::setHeadless(false);
  const int startingLevel = GraphicsQuality::getQualityLevel();
  // If the starting level were 0 already, setting it to 0 would change nothing and a leak would go
  // unnoticed.
  ASSERT_NE(startingLevel, 0);
  ASSERT_TRUE(GraphicsQuality::setQualityLevel(0));
  {
    // The inner scope destroys the second engine before the checks at the end, so they also cover
    // the handing back.
    test::EngineFixture second;
    second.emptyScene();
    second.step();
    EXPECT_EQ(AudioLog::total(), 0u);
    EXPECT_EQ(ParticleLog::total(), 0u);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Application::headless());
    EXPECT_EQ(GraphicsQuality::getQualityLevel(), startingLevel) << "the starting level, not the first engine's choice";
    EXPECT_TRUE(AdSettings::flag("ads.primary.defaultReady", true)) << "the first engine's override stays with it";
  }
  EXPECT_EQ(AudioLog::count("beep"), 1);
  EXPECT_EQ(ParticleLog::count("Sparks"), 1);
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_FALSE(Application::headless());
  EXPECT_EQ(GraphicsQuality::getQualityLevel(), 0);
  EXPECT_FALSE(AdSettings::flag("ads.primary.defaultReady", true));
}

}  // namespace
}  // namespace tri
