#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/nav/NavigationWorld.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

std::string sceneWithPillarAt(float x) {
  return R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [ {"type": "BoxCollider", "size": [40, 1, 40], "walkable": true} ]},
    {"name": "Pillar", "position": [)" +
         std::to_string(x) + R"(, 1, 0], "components": [ {"type": "BoxCollider", "size": [2, 2, 2]} ]},
    {"name": "Enemy", "position": [-15, 0, 0], "components": [ {"type": "NavMeshAgent", "avoidance": false}]}]})";
}

std::vector<std::filesystem::path> cacheFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
  return out;
}

std::string bytesOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint64_t fnv(const char* p, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3ull;
  return h;
}

// One run of the scene with the cache in `dir`: whether its mesh came from the cache, and where the
// agent got to on its way to the far side.
struct SceneRun {
  bool hasMesh = false, fromCache = false;
  int polygons = 0;
  Vector3 agentAt{0};
  int warnings = 0;
};

SceneRun runOnce(const std::filesystem::path& cacheDir, float pillarX = 0) {
  test::EngineFixture f;
  f.cacheDir = cacheDir;
  LogCapture log;
  Scene& s = f.loadText(sceneWithPillarAt(pillarX));
  NavigationWorld& nav = s.system<NavigationWorld>();
  SceneRun r;
  r.hasMesh = nav.hasMesh();
  r.fromCache = nav.meshFromCache();
  r.polygons = nav.polygonCount();
  NavMeshAgent& agent = *s.findObject("Enemy")->getComponent<NavMeshAgent>();
  agent.setDestination({15, 0, 0});
  f.stepSeconds(3);
  r.agentAt = agent.transform().position();
  r.warnings = log.countContaining("is ignored");
  return r;
}

}  // namespace

TEST(NavMeshCache, ASecondLoadOfTheSameSceneTakesTheCachedMeshAndWalksTheSame) {
  const auto dir = test::uniqueTempDir("navcache") / "trimorph";
  const SceneRun built = runOnce(dir);
  ASSERT_TRUE(built.hasMesh);
  EXPECT_FALSE(built.fromCache);
  ASSERT_EQ(cacheFiles(dir).size(), 1u) << "the build is stored";
  const SceneRun cached = runOnce(dir);
  EXPECT_TRUE(cached.fromCache);
  EXPECT_EQ(cached.polygons, built.polygons);
  EXPECT_EQ(cached.agentAt, built.agentAt) << "the same mesh gives the same walk";
  EXPECT_EQ(cached.warnings, 0);

  const SceneRun moved = runOnce(dir, 5);
  EXPECT_FALSE(moved.fromCache) << "another collider layout is another key";
  EXPECT_EQ(cacheFiles(dir).size(), 2u);
  std::filesystem::remove_all(dir.parent_path());
}

TEST(NavMeshCache, ACorruptOrForeignCacheFileIsIgnoredWithOneWarningAndReplaced) {
  struct Case {
    const char* what;
    std::string (*spoil)(const std::string& good, const std::string& other);
  } cases[] = {
      {"empty", [](const std::string&, const std::string&) { return std::string(); }},
      {"truncated", [](const std::string& g, const std::string&) { return g.substr(0, g.size() / 2); }},
      {"one byte of the mesh flipped",
       [](const std::string& g, const std::string&) {
         std::string b = g;
         b[b.size() - 100] ^= 0x40;
         return b;
       }},
      {"another scene's file under this name", [](const std::string&, const std::string& o) { return o; }},
      {"not a cache file at all", [](const std::string&, const std::string&) { return std::string(4096, 'x'); }},
      {"a polygon index out of range, checksum made to match",
       [](const std::string& g, const std::string&) {
         // Header: magic 8, format 4, polygons 4, key 8, size 8, checksum 8, bounds 24 = 64 bytes;
         // the tile's own header (100 bytes here) and its vertices come before the polygons.
         std::string b = g;
         const std::size_t tile = 64;
         int vertCount = 0;
         std::memcpy(&vertCount, b.data() + tile + 28, 4);
         const std::size_t polys = tile + 100 + static_cast<std::size_t>(vertCount) * 12;
         b[polys + 4] = '\xff';  // first vertex index of the first polygon
         b[polys + 5] = '\x7f';
         const std::uint64_t sum = fnv(b.data() + tile, b.size() - tile);
         std::memcpy(b.data() + 32, &sum, 8);
         return b;
       }},
  };
  const auto root = test::uniqueTempDir("navcache");
  const auto otherDir = root / "other";
  runOnce(otherDir, 5);
  const std::string other = bytesOf(cacheFiles(otherDir).at(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = root / "trimorph";
    std::filesystem::remove_all(dir);
    const SceneRun built = runOnce(dir);
    const auto file = cacheFiles(dir).at(0);
    const std::string good = bytesOf(file);
    writeBytes(file, c.spoil(good, other));
    const SceneRun again = runOnce(dir);
    EXPECT_TRUE(again.hasMesh);
    EXPECT_FALSE(again.fromCache);
    EXPECT_EQ(again.warnings, 1);
    EXPECT_EQ(again.agentAt, built.agentAt);
    EXPECT_EQ(bytesOf(file), good) << "the rebuilt mesh replaces the spoilt file";
    EXPECT_TRUE(runOnce(dir).fromCache);
  }
  std::filesystem::remove_all(root);
}

TEST(NavMeshCache, TheUsersCacheFolderFollowsXdgCacheHome) {
  const char* old = std::getenv("XDG_CACHE_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CACHE_HOME", "/tmp/somewhere", 1);
  EXPECT_EQ(nav::defaultCacheDir(), std::filesystem::path("/tmp/somewhere/trimorph"));
  ::setenv("XDG_CACHE_HOME", "relative/path", 1);
  EXPECT_EQ(nav::defaultCacheDir().filename(), "trimorph");
  EXPECT_EQ(nav::defaultCacheDir().parent_path().filename(), ".cache") << "a relative value is not used";
  if (old)
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
}
