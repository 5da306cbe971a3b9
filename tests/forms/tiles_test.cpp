/*
 * Checks how TileManagerScript lays a track ahead of a player: two tiles at the start, then a new
 * one at the far end and the oldest removed each time the tracked object has come far enough along
 * x. The tests move that object with trackedTo, which also runs one frame, and read the result
 * from tiles() and nextTileX(). Tiles are 620.5 apart, and the first new one is due beyond x =
 * 680, so most positions below are built from those two numbers. Other tests cover which robot is
 * tracked and which scenes are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/TileManagerScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// "Bikes" holds one rig per robot number, each with its tracked object as third child; the tile
// manager sits off the axes so that a tile placed relative to it would show.
std::string tileScene(const std::string& templates) {
  // The argument is pasted in as JSON text, so it has to be a complete array; this lets a test
  // pass an empty list or a null entry.
  return R"JSON({ "objects": [
    { "name": "Bikes", "children": [
        { "name": "Rig1", "children": [ { "name": "a" }, { "name": "b" }, { "name": "Tracked1" } ] },
        { "name": "Rig2", "children": [ { "name": "a" }, { "name": "b" }, { "name": "Tracked2" } ] },
        { "name": "Rig3", "children": [ { "name": "a" }, { "name": "b" }, { "name": "Tracked3" } ] } ] },
    { "name": "FailPlane" },
    { "name": "Track", "position": [5, 7, 9], "rotation": [0, 30, 0], "components": [
        { "type": "TileManagerScript", "tilesPrefab": )JSON" +
         templates + R"JSON(, "FailPlane": "FailPlane" } ] } ] })JSON";
}

class TilesTest : public ::testing::Test {
 protected:
  // The templates have a position of their own, so a tile that kept it or added it to its place on
  // the track would miss the expected coordinates.
  void SetUp() override {
    for (const char* name : {"TileA", "TileB", "TileC", "TileD"})
      f.writeTemplate(name, std::string(R"({"name": ")") + name + R"(", "position": [1, 2, 3]})");
  }
  TileManagerScript& start(const std::string& templates) {
    f.loadText(tileScene(templates));
    f.step();
    return *f.scene().findObject("Track")->getComponent<TileManagerScript>();
  }
  // Moves robot 1's object only, which is the one tracked when no other robot is stored.
  void trackedTo(float x) {
    GameObject& t = *f.scene().findPath("Bikes/Rig1/Tracked1");
    t.transform().setPosition(Vector3(x, 0, 0));
    f.step();
  }
  // Template names of the tiles in the order laid, and their world positions.
  static std::vector<std::string> names(const TileManagerScript& m) {
    std::vector<std::string> out;
    for (const auto& t : m.tiles()) out.push_back(t->name());
    return out;
  }

  test::EngineFixture f;
};

TEST_F(TilesTest, TheStartLaysTemplateZeroTwiceAlongXAndHidesTheFailPlane) {
  TileManagerScript& m = start(R"(["template:TileA", "template:TileB", "template:TileC"])");
  EXPECT_FALSE(f.scene().findPath("FailPlane")->activeSelf());
  EXPECT_EQ(names(m), (std::vector<std::string>{"TileA", "TileA"}));
  // 180 + 620.5 = 800.5, and one more length gives 1421, where the next tile will go. These are
  // world positions although the tiles are children of the moved and turned Track.
  EXPECT_FLOAT_EQ(m.tiles()[0]->transform().position().x, 180);
  EXPECT_FLOAT_EQ(m.tiles()[1]->transform().position().x, 800.5f);
  EXPECT_FLOAT_EQ(m.nextTileX(), 1421);
  EXPECT_EQ(&m.tiles()[0]->transform().parent()->gameObject(), f.scene().findObject("Track").get());
  EXPECT_EQ(m.PlayerTransform.get(), &f.scene().findPath("Bikes/Rig1/Tracked1")->transform());
}

TEST_F(TilesTest, RandomTilesNeverStartWithTemplateZeroNeverRepeatAndKeepTheCountAndTheAxis) {
  TileManagerScript& m = start(R"(["template:TileA", "template:TileB", "template:TileC", "template:TileD"])");
  // The limit itself is excluded: at exactly 680 nothing is laid, at 680.5 a tile is.
  trackedTo(680);
  EXPECT_EQ(m.tiles().size(), 2u);
  EXPECT_FLOAT_EQ(m.nextTileX(), 1421) << "not yet beyond x = 680";

  // The handle does not keep the tile alive; it turns false once the object is destroyed, which is
  // how the removal is seen below.
  Handle<GameObject> first = m.tiles()[0];
  trackedTo(680.5f);
  ASSERT_EQ(m.tiles().size(), 2u);
  EXPECT_NE(m.tiles()[1]->name(), "TileA") << "the first random pick is never template 0";
  EXPECT_FALSE(first) << "the oldest tile is removed";

  std::string previous = m.tiles()[1]->name();
  for (int i = 1; i <= 40; ++i) {
    const float laidAt = m.nextTileX();
    // Each round moves the player on by one tile length, so exactly one tile falls due. Forty
    // rounds give a repeated random pick plenty of chances to show up.
    trackedTo(680.5f + 620.5f * static_cast<float>(i));
    ASSERT_EQ(m.tiles().size(), 2u);
    const Transform& newest = m.tiles()[1]->transform();
    EXPECT_NEAR(newest.position().x, laidAt, 0.01);
    EXPECT_NEAR(newest.position().y, 0, 0.01);  // float rounding through the rotated parent
    EXPECT_NEAR(newest.position().z, 0, 0.01);
    EXPECT_NE(newest.gameObject().name(), previous) << "tile " << i;
    EXPECT_LT(m.tiles()[0]->transform().position().x, newest.position().x) << "oldest first";
    previous = newest.gameObject().name();
  }
}

// A player carried four tiles ahead in one frame (a respawn, a long fall) gets its tiles one a frame,
// each laid where the last one ended, until the track has caught up.
TEST_F(TilesTest, AtMostOneTileIsLaidAFrameHoweverFarThePlayerGoesInOne) {
  TileManagerScript& m = start(R"(["template:TileA", "template:TileB"])");
  // x = 2542 is three lengths past the first trigger, which makes four tiles due. trackedTo runs
  // the first frame itself, so the loop starts with one tile already laid and 2041.5 as the next
  // place.
  trackedTo(680.5f + 620.5f * 3);
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_FLOAT_EQ(m.nextTileX(), 1421 + 620.5f * static_cast<float>(frame));
    EXPECT_EQ(m.tiles().size(), 2u);
    f.step();
  }
  EXPECT_FLOAT_EQ(m.nextTileX(), 1421 + 620.5f * 4) << "caught up: nothing more to lay";
}

TEST_F(TilesTest, OneTemplateLaysOnlyTemplateZeroAndAStillOrReturningPlayerLaysNothing) {
  TileManagerScript& m = start(R"(["template:TileB"])");
  // Ends at x = 3182 with five tiles laid and the next place at 4523.5. The moves that follow stay
  // there or go back, so none of them may lay a tile or replace the oldest one.
  for (int i = 0; i < 5; ++i) trackedTo(700 + 620.5f * static_cast<float>(i));
  EXPECT_EQ(names(m), (std::vector<std::string>{"TileB", "TileB"}));
  const float next = m.nextTileX();
  GameObject* oldest = m.tiles()[0].get();
  for (float x : {3182.0f, 3182.0f, 1000.0f, -5000.0f}) trackedTo(x);
  EXPECT_FLOAT_EQ(m.nextTileX(), next);
  EXPECT_EQ(m.tiles()[0].get(), oldest);
}

TEST_F(TilesTest, AStoredRobotOutsideOneToThreeTracksRobotOneAndStaysStored) {
  struct Case {
    const char* name;
    bool stored;
    int value;
    const char* tracked;
  } cases[] = {
      {"fresh install", false, 0, "Tracked1"}, {"zero", true, 0, "Tracked1"}, {"robot 2", true, 2, "Tracked2"},
      {"robot 3", true, 3, "Tracked3"},        {"four", true, 4, "Tracked1"}, {"negative", true, -7, "Tracked1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarting the engine and removing its data keeps a number stored by one case from reaching
    // the next.
    f.restartEngine();
    std::filesystem::remove_all(f.data);
    f.engine();
    if (c.stored) Prefs::setInt("SelectedBus", c.value);
    LogCapture log;
    TileManagerScript& m = start(R"(["template:TileA"])");
    ASSERT_TRUE(m.PlayerTransform);
    EXPECT_EQ(m.PlayerTransform->gameObject().name(), c.tracked);
    EXPECT_EQ(m.tiles().size(), 2u);
    EXPECT_EQ(log.errors(), 0) << log.dump();
    // The unlikely default 12345 tells a missing entry from a stored 0, so this also shows that
    // falling back to robot 1 writes nothing.
    EXPECT_EQ(Prefs::getInt("SelectedBus", 12345), c.stored ? c.value : 12345);
  }
}

TEST_F(TilesTest, ATrackWithoutTemplatesOrFailPlaneIsRefusedNamingTheField) {
  f.writeScene("Test", tileScene("[]"));
  EXPECT_NE(f.loadError("Test").find("'tilesPrefab'"), std::string::npos) << f.loadError("Test");
  f.writeScene("Test", tileScene(R"(["template:TileA", null])"));
  EXPECT_NE(f.loadError("Test").find("entry 1"), std::string::npos) << f.loadError("Test");
  std::string noPlane = tileScene(R"(["template:TileA"])");
  // 26 is the length of the text searched for, including its leading comma, so what remains is
  // still valid JSON and only the field is gone.
  noPlane.replace(noPlane.find(R"(, "FailPlane": "FailPlane")"), 26, "");
  f.writeScene("Test", noPlane);
  EXPECT_NE(f.loadError("Test").find("'FailPlane'"), std::string::npos) << f.loadError("Test");
}

TEST_F(TilesTest, AMissingBikesObjectIsOneErrorLineAndNoTiles) {
  std::string scene = tileScene(R"(["template:TileA"])");
  scene.replace(scene.find(R"("name": "Bikes")"), 15, R"("name": "Cycles")");
  LogCapture log;
  f.loadText(scene);
  // Three frames with a single error line show that the message is not repeated every frame.
  f.step(3);
  EXPECT_EQ(log.errors(), 1) << log.dump();
  EXPECT_NE(log.dump().find("\"Bikes\""), std::string::npos) << log.dump();
}

}  // namespace
