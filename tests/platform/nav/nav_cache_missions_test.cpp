// The cache on the game's own meshes: every mission's mesh, written once, passes every check of its
// next load, and one mission's tile never serves another, even framed exactly as the game frames
// its own (the mission that stalled the autoplay when it ran on its neighbour's mesh).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "mission/MissionFixture.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/nav/NavigationWorld.h"

namespace tri::test {
namespace {

using NavMeshCacheMissions = MissionTest;

std::string bytesOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
  std::set<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path());
  return out;
}

TEST_F(NavMeshCacheMissions, EveryMissionLoadsItsOwnMeshBackAndRefusesAnothersTile) {
  f.cacheDir = uniqueTempDir("navcache-missions");
  struct Mission {
    int polygons = 0;
    std::filesystem::path file;
  };
  std::map<int, Mission> missions;
  auto play = [&](int m) -> NavigationWorld& {
    freshRun();
    store("CurrentLevel", m);
    loadGameplay();
    f.step();
    click("Canvas/ObjectiveDialog/OkButton");
    f.stepSeconds(0.2f);
    return f.scene().system<NavigationWorld>();
  };
  for (int m = 1; m <= 10; ++m) {
    const auto before = filesIn(f.cacheDir);
    NavigationWorld& nav = play(m);
    ASSERT_TRUE(nav.hasMesh());
    missions[m].polygons = nav.polygonCount();
    for (const auto& p : filesIn(f.cacheDir))
      if (!before.count(p)) missions[m].file = p;
    if (missions[m].file.empty()) missions[m].file = missions[m - 1].file;  // the same ground as the one before
  }
  for (int m = 1; m <= 10; ++m) {
    SCOPED_TRACE("mission " + std::to_string(m) + ", cached");
    NavigationWorld& nav = play(m);
    EXPECT_TRUE(nav.meshFromCache());
    EXPECT_EQ(nav.polygonCount(), missions[m].polygons);
    EXPECT_EQ(log.countContaining("nav:"), 0) << log.dump();
  }
  for (int m = 1; m <= 10; ++m) {
    SCOPED_TRACE("mission " + std::to_string(m) + " on another mission's tile");
    const auto& own = missions[m].file;
    int other = m % 10 + 1;
    while (missions[other].file == own) other = other % 10 + 1;
    const std::string mine = bytesOf(own), theirs = bytesOf(missions[other].file);
    std::uint64_t key = 0;
    std::memcpy(&key, mine.data() + 16, sizeof key);
    const std::string spliced =
        nav::cacheFileBytes(key, reinterpret_cast<const unsigned char*>(theirs.data()) + 40, theirs.size() - 40);
    std::ofstream(own, std::ios::binary | std::ios::trunc) << spliced;
    NavigationWorld& nav = play(m);
    EXPECT_FALSE(nav.meshFromCache());
    EXPECT_EQ(nav.polygonCount(), missions[m].polygons);
    EXPECT_EQ(log.countContaining("is ignored"), 1) << log.dump();
    EXPECT_EQ(bytesOf(own), mine) << "the mission's own mesh is written back";
  }
  std::filesystem::remove_all(f.cacheDir);
}

}  // namespace
}  // namespace tri::test
