// A player's prefs.json with values the game cannot use, played through the real menu and gameplay
// scenes: one bad value costs that value only, and the file waits for the game's own save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "menu/MenuFixture.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class SavedProgress : public MenuTest {
 public:
  // A new run on a data folder that holds `text` as prefs.json.
  void startWith(const std::string& text) {
    freshRun();
    std::filesystem::create_directories(f.data);
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::filesystem::path file() const { return f.data / "prefs.json"; }
  std::string onDisk() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.data)) names.push_back(e.path().filename().string());
    return names;
  }
  std::vector<int> locksShown() { return shownEntries(levels().locks); }
};

TEST_F(SavedProgress, OneValueThatIsNoIntegerCostsOnlyThatValueAndTheFileWaitsForTheGamesSave) {
  for (const std::string bad : {R"("abc")", "1.5", "null", "true", "2147483648", "[500]"}) {
    SCOPED_TRACE("UserCash " + bad);
    const std::string saved = R"({"AlreadyRated": 1, "Bus2Status": 1, "totalLevels": 5, "UserCash": )" + bad + "}";
    startWith(saved);
    f.engine();
    EXPECT_EQ(onDisk(), saved) << "reading the file changes nothing in it";
    EXPECT_THAT(folder(), ElementsAre("prefs.json")) << "nothing is set aside";
    EXPECT_EQ(log.warnings(), 1) << log.dump();
    EXPECT_EQ(log.countContaining("prefs: \"UserCash\" in "), 1) << log.dump();

    arrive();
    click("Canvas/MainMenu/Buttons/PlayButton");
    EXPECT_EQ(text("Canvas/Shop/Box/Cash/Amount"), " 0") << "the bad cash reads as none";
    click("Canvas/Shop/Box/RightButton");
    EXPECT_FALSE(active("Canvas/Shop/Box/Locked")) << "robot 2 is still owned";
    click("Canvas/Shop/Box/SelectButton");
    EXPECT_THAT(panelsShown(), ElementsAre(3));
    EXPECT_THAT(locksShown(), ElementsAre(5, 6, 7, 8, 9)) << "missions 1 to 5 are still open";
    f.step();

    // The game's own changes are saved with every other key as it was, the bad one included.
    auto doc = nlohmann::json::parse(onDisk());
    EXPECT_EQ(doc["SelectedBus"], 2);
    EXPECT_EQ(doc["Bus2Status"], 1);
    EXPECT_EQ(doc["totalLevels"], 5);
    EXPECT_EQ(doc["UserCash"], nlohmann::json::parse(bad));
    EXPECT_EQ(log.errors(), 0) << log.dump();
    EXPECT_EQ(log.warnings(), 1) << log.dump();
  }
}

// "totalLevels" 0 used to lock every mission for good: it reads as 1, and winning mission 1 then
// stores a count the game can use again.
TEST_F(SavedProgress, AnUnlockedCountBelowOneOpensMissionOneAndAWinMendsIt) {
  for (int count : {0, -3}) {
    SCOPED_TRACE(count);
    startWith(R"({"AlreadyRated": 1, "CurrentLevel": 1, "UserCash": 200, "totalLevels": )" + std::to_string(count) +
              "}");
    arrive();
    click("Canvas/MainMenu/Buttons/PlayButton");
    click("Canvas/Shop/Box/SelectButton");
    EXPECT_THAT(locksShown(), ElementsAreArray({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    click("Canvas/Levels/Box/Grid/Mission1/Button");
    f.step();
    ASSERT_EQ(f.scene().name(), "Gameplay");
    gameplay().GameCompleteforAdsCalling();
    f.stepSeconds(3.05f);
    EXPECT_EQ(stored("totalLevels"), 2);
    EXPECT_EQ(stored("UserCash"), 700);
    click("Canvas/GameCompleteDialog/NextButton");
    f.step(2);
    ASSERT_EQ(f.scene().name(), "MBL");
    EXPECT_THAT(locksShown(), ElementsAreArray({2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(nlohmann::json::parse(onDisk())["totalLevels"], 2);
    EXPECT_EQ(log.countContaining("prefs: stored \"totalLevels\""), 1) << "one warning in the run\n" << log.dump();
  }
}

}  // namespace
}  // namespace tri::test
