/*
 * Plays the gameplay scene's scenery against the player's bodies and reads back the state each
 * object ends up in. The fixture loads the level and runs one frame before each test. The tests
 * then move a body by hand and step several frames, as a reaction shows only once the simulation
 * has met the new position.
 */
#include <gtest/gtest.h>

#include <string>

#include "combat/StoppringTraffic.h"
#include "forms/VehicleNitronew.h"
#include "mission/MissionFixture.h"
#include "platform/physics/Rigidbody.h"
#include "platform/readymade/PathMover.h"

using namespace tri;
using tri::test::MissionTest;

namespace {

// The scenery of the project's gameplay scene, built from its templates, reacting to the player.
class GameplayScenery : public MissionTest {
 protected:
  void SetUp() override {
    MissionTest::SetUp();
    loadGameplay();
    f.step();
  }
  GameObject& robot() { return object("Player/RoboPlayer"); }
  void robotAt(const Vector3& p, int frames = 3) {
    robot().transform().setPosition(p);
    f.step(frames);
  }
};

TEST_F(GameplayScenery, TrafficHaltsBesideTheRobotAndABlastThrowsItsWreckApart) {
  GameObject& car = object("Scenery/Traffic1/Car");
  // Kinematic, the robot holds the spot it is given instead of being moved by gravity or by
  // contact with the car.
  robot().getComponent<Rigidbody>()->setKinematic(true);
  robotAt(car.transform().position() + car.transform().forward() * 5.0f);
  EXPECT_TRUE(car.getComponent<PathMover>()->isPaused());

  std::string error;
  ASSERT_TRUE(invokeOperation(*car.getComponent<StoppringTraffic>(), "Blast", CallArg::none(), &error)) << error;
  f.step(3);
  EXPECT_FALSE(f.scene().findPath("Scenery/Traffic1/Car"));
  // The bare path looks the door up at the scene's root, so finding it shows that it has left
  // TrafficDebris.
  Ptr<GameObject> door = f.scene().findPath("Door");
  ASSERT_TRUE(door) << "the wreck's burst frees its parts";
  EXPECT_GT(door->getComponent<Rigidbody>()->velocity().y, 1);
  ASSERT_TRUE(f.scene().findPath("Fire"));
  EXPECT_TRUE(f.scene().findPath("Fire")->activeSelf());
  EXPECT_FALSE(f.scene().findPath("TrafficDebris/Shell")->activeSelf());
  f.stepSeconds(6);
  EXPECT_FALSE(f.scene().findPath("TrafficDebris"));
  EXPECT_FALSE(f.scene().findPath("Door")) << "thrown parts have a lifetime of their own";
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(GameplayScenery, TheRobotKnocksALampPostOverAndTheTankPicksUpNitro) {
  GameObject& lamp = object("Scenery/Lamp1");
  robotAt(lamp.transform().position() + Vector3(0.6f, 0, 0));
  EXPECT_FALSE(lamp.getComponent<Rigidbody>()->isKinematic);

  // The tank's nitro boost takes the nitro volume's tag.
  GameObject& tank = object("Player/TankPlayer");
  // An inactive object takes no part in physics, so the tank is switched on before it is moved
  // onto the volume.
  tank.setActive(true);
  f.step();
  tank.transform().setPosition(object("Scenery/NitroNorth").transform().position());
  f.step(3);
  EXPECT_TRUE(VehicleNitronew::NitroClicked);
  EXPECT_TRUE(log.has("NitroClickedTrue"));
}

}  // namespace
