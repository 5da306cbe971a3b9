/*
 * Steps a scene with a minimap and checks which markers it shows, where they land relative to the
 * player, and that the map camera hangs above the player looking straight down. After each choice
 * of player the test steps once before it reads the map.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/readymade/Minimap.h"
#include "support/EngineFixture.h"

using namespace tri;

TEST(MinimapTest, MarkersSitRelativeToThePlayerAndLeaveTheMapWhenSwitchedOff) {
  test::EngineFixture f;
  Scene& s = f.emptyScene();
  GameObject& robot = s.createObject("Robot");
  GameObject& tank = s.createObject("Tank");
  tank.transform().setPosition({100, 0, 0});
  tank.transform().setEulerAngles({0, 90, 0});  // facing +x
  GameObject& enemy = s.createObject("Enemy");
  enemy.transform().setPosition({100, 0, 20});
  auto& marker = enemy.addComponent<MinimapMarker>();
  GameObject& mapCamera = s.createObject("MapCamera");
  auto& map = mapCamera.addComponent<Minimap>();
  map.player = &robot.transform();
  // Leaves the enemy out while the robot is the player, but takes it in once the tank, 20 m away,
  // is.
  map.range = 50;
  f.step();
  EXPECT_FALSE(map.shows(marker));  // about 102 m from the robot

  map.setPlayer(&tank.transform());
  f.step();
  EXPECT_NEAR(mapCamera.transform().position().x, 100, 1e-4);
  EXPECT_NEAR(mapCamera.transform().position().y, map.height, 1e-4);
  EXPECT_NEAR(mapCamera.transform().forward().y, -1, 1e-4);
  // 20 m along +z is to the left of a player facing +x.
  glm::vec2 at = map.mapPosition(marker);
  // Map x counts metres to the player's right.
  EXPECT_NEAR(at.x, -20, 1e-3);
  EXPECT_NEAR(at.y, 0, 1e-3);
  ASSERT_EQ(map.visibleMarkers().size(), 1u);

  std::string error;
  ASSERT_TRUE(invokeOperation(marker, "setActive", CallArg::ofBool(false), &error)) << error;
  // Read without a step in between, so the switch must work at once.
  EXPECT_FALSE(map.shows(marker));
  EXPECT_TRUE(map.visibleMarkers().empty());
  EXPECT_TRUE(enemy.activeSelf());  // the switch touches the map only
}
