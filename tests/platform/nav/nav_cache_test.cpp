/*
 * Runs one small scene, a walkable ground with a pillar between an agent and its goal, against a
 * mesh cache folder and checks when the stored mesh is used, refused or rewritten. Each run loads
 * the scene in a fresh fixture, so the files in the folder are what one run hands to the next. The
 * corruption test cuts a stored file into header and Detour tile, spoils one thing, frames the
 * tile again where needed and runs the scene on the result. The remaining tests cover leftover
 * temporaries and the choice of the cache folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <recastnavigation/DetourNavMesh.h>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/nav/NavigationWorld.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// The ground's top is at y 0 and the pillar stands on it. At x 0 the pillar blocks the straight
// line from -15 to 15, so the walk has to bend around it and depends on the mesh.
std::string sceneWithPillarAt(float x, float groundSize = 40) {
  const std::string ground = std::to_string(groundSize);
  return R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [ {"type": "BoxCollider", "size": [)" +
         ground + ", 1, " + ground + R"(], "walkable": true} ]},
    {"name": "Pillar", "position": [)" +
         std::to_string(x) + R"(, 1, 0], "components": [ {"type": "BoxCollider", "size": [2, 2, 2]} ]},
    {"name": "Enemy", "position": [-15, 0, 0], "components": [ {"type": "NavMeshAgent", "avoidance": false}]}]})";
}

std::vector<std::filesystem::path> cacheFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  // With the error code a folder that does not exist gives an empty list instead of an exception.
  // The order of entries is unspecified, so at(0) names a certain file only while the folder holds
  // one.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
  return out;
}

std::string bytesOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // a following run reads it.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A cache file's parts: its 40-byte header (magic 8, format 4, reserved 4, key 8, size 8,
// checksum 8) and the Detour tile after it, with where the tile keeps each of its arrays.
constexpr std::size_t kHeader = 40, kKeyAt = 16, kChecksumAt = 32;

// The checksum the game writes: 64-bit FNV-1a over the header before it, then the tile.
std::uint64_t checksumOf(const std::string& file) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Bytes 32 to 39 are skipped because they hold the checksum itself. The cast to unsigned char
  // keeps a byte such as 0xff from being sign-extended into the upper bits of the hash.
  for (std::size_t i = 0; i < file.size(); ++i)
    if (i < kChecksumAt || i >= kHeader) h = (h ^ static_cast<unsigned char>(file[i])) * 0x100000001b3ull;
  return h;
}

// Offsets count from the start of the tile, not of the file, and are worked out once from the
// header as loaded. Later edits change only `bytes`: `h` and the offsets go on describing the
// original layout.
struct Tile {
  std::string bytes;
  dtMeshHeader h{};
  std::size_t verts = 0, polys = 0, details = 0, detailTris = 0, nodes = 0;
  explicit Tile(const std::string& file) : bytes(file.substr(kHeader)) {
    std::memcpy(&h, bytes.data(), sizeof h);
    // Rounds up to a multiple of four, as Detour pads each array: 5 becomes 8, and 8 stays 8.
    auto a4 = [](std::size_t x) { return (x + 3) & ~std::size_t(3); };
    verts = a4(sizeof(dtMeshHeader));
    polys = verts + a4(12 * h.vertCount);
    // The link array lies between the polygons and the detail meshes, so its size is added here
    // although it has no offset of its own.
    details = polys + a4(sizeof(dtPoly) * h.polyCount) + a4(sizeof(dtLink) * h.maxLinkCount);
    detailTris = details + a4(sizeof(dtPolyDetail) * h.detailMeshCount) + a4(12 * h.detailVertCount);
    nodes = detailTris + a4(4 * h.detailTriCount);
  }
  // The type T decides how many bytes are overwritten, so callers name it where a plain literal
  // would be an int and spill over the next field.
  template <class T>
  void set(std::size_t at, const T& v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
  // The file the game would write for this tile under `key`: size, tile id and checksum to match.
  std::string framed(std::uint64_t key) const {
    return nav::cacheFileBytes(key, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
};

std::uint64_t keyOf(const std::string& file) {
  std::uint64_t key = 0;
  std::memcpy(&key, file.data() + kKeyAt, sizeof key);
  return key;
}

// A spoilt copy of the scene's own tile, framed as the game would frame it.
std::string spoiltTile(const std::string& good, void (*spoil)(Tile&)) {
  Tile t(good);
  spoil(t);
  // The good file's key is kept, so the new frame agrees with its contents and only the tile gives
  // the damage away.
  return t.framed(keyOf(good));
}

// One run of the scene with the cache in `dir`: whether its mesh came from the cache, and where the
// agent got to on its way to the far side.
struct SceneRun {
  bool hasMesh = false, fromCache = false;
  int polygons = 0;
  Vector3 agentAt{0};
  int warnings = 0;
};

SceneRun runOnce(const std::filesystem::path& cacheDir, float pillarX = 0, float groundSize = 40) {
  test::EngineFixture f;
  f.cacheDir = cacheDir;
  // Capturing starts before the scene loads, so that warnings given during the load are counted.
  LogCapture log;
  Scene& s = f.loadText(sceneWithPillarAt(pillarX, groundSize));
  NavigationWorld& nav = s.system<NavigationWorld>();
  SceneRun r;
  r.hasMesh = nav.hasMesh();
  r.fromCache = nav.meshFromCache();
  r.polygons = nav.polygonCount();
  NavMeshAgent& agent = *s.findObject("Enemy")->getComponent<NavMeshAgent>();
  agent.setDestination({15, 0, 0});
  // The position after a fixed three seconds is compared between runs, whether or not the agent
  // has arrived by then.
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
  struct Others {
    std::string other, otherGround;
  };
  struct Case {
    // A plain function pointer, so the lambdas can't capture anything and get all they need
    // through the two arguments.
    const char* what;
    // `other`: a scene on the same ground with the pillar elsewhere; `otherGround`: a smaller ground.
    std::string (*spoil)(const std::string& good, const Others& others);
  } cases[] = {
      {"empty", [](const std::string&, const Others&) { return std::string(); }},
      {"truncated", [](const std::string& g, const Others&) { return g.substr(0, g.size() / 2); }},
      {"one byte of the mesh flipped",
       [](const std::string& g, const Others&) {
         std::string b = g;
         // Flips a single bit and leaves the length and the stored checksum as they were.
         b[b.size() - 100] ^= 0x40;
         return b;
       }},
      {"another scene's file under this name", [](const std::string&, const Others& o) { return o.other; }},
      {"not a cache file at all", [](const std::string&, const Others&) { return std::string(4096, 'x'); }},
      {"this scene's header, another scene's tile",
       [](const std::string& g, const Others& o) { return g.substr(0, kHeader) + o.other.substr(kHeader); }},
      {"another scene's file with this scene's key written in",
       [](const std::string& g, const Others& o) {
         // Only bytes 16 to 23 come from this scene. The checksum is still the one taken over the
         // other key, so it no longer matches.
         return o.other.substr(0, kKeyAt) + g.substr(kKeyAt, 8) + o.other.substr(kKeyAt + 8);
       }},
      {"another scene's file with this scene's key written in and the checksum made to match",
       [](const std::string& g, const Others& o) {
         std::string b = o.other;
         std::memcpy(b.data() + kKeyAt, g.data() + kKeyAt, 8);
         // Must come after the key is copied in, because the sum covers the key's bytes too.
         const std::uint64_t sum = checksumOf(b);
         std::memcpy(b.data() + kChecksumAt, &sum, 8);
         return b;
       }},
      {"a tile for other ground, framed whole under this key",
       [](const std::string& g, const Others& o) { return Tile(o.otherGround).framed(keyOf(g)); }},
      // The input a fuzzer found: every detail mesh emptied, so Detour's nearest point ran off a null edge.
      {"detail meshes without triangles",
       [](const std::string& g, const Others&) {
         return spoiltTile(g, [](Tile& t) {
           for (int i = 0; i < t.h.detailMeshCount; ++i) t.set(t.details + i * sizeof(dtPolyDetail), dtPolyDetail{});
         });
       }},
      {"a detail mesh without an outline edge",
       [](const std::string& g, const Others&) {
         return spoiltTile(g, [](Tile& t) {
           dtPolyDetail d;
           std::memcpy(&d, t.bytes.data() + t.details, sizeof d);
           // A detail triangle takes four bytes, three vertex indices and then its edge flags.
           // With triBase 0, triangle 2 has its flags at byte 2 * 4 + 3 = 11. Only the first
           // polygon's triangles are cleared.
           for (int k = 0; k < d.triCount; ++k) t.bytes[t.detailTris + (d.triBase + k) * 4 + 3] = 0;
         });
       }},
      {"a polygon vertex out of range",
       [](const std::string& g, const Others&) {
         return spoiltTile(g, [](Tile& t) { t.set<unsigned short>(t.polys + offsetof(dtPoly, verts), 0x7fff); });
       }},
      {"a neighbour that does not name its polygon back",
       [](const std::string& g, const Others&) {
         return spoiltTile(g, [](Tile& t) {
           // In Detour a neighbour entry of 0 means a border. The first polygon loses all its
           // neighbours while those next to it still name it.
           for (int k = 0; k < DT_VERTS_PER_POLYGON; ++k)
             t.set<unsigned short>(t.polys + offsetof(dtPoly, neis) + 2 * k, 0);
         });
       }},
      {"no room for links",
       [](const std::string& g, const Others&) {
         return spoiltTile(g, [](Tile& t) {
           // The links end where the detail meshes begin, hence the subtraction. Cutting them out
           // keeps the tile's length in step with the count of 0 written next, and the header in
           // front doesn't move.
           t.bytes.erase(t.details - sizeof(dtLink) * t.h.maxLinkCount, sizeof(dtLink) * t.h.maxLinkCount);
           t.set<int>(offsetof(dtMeshHeader, maxLinkCount), 0);
         });
       }},
      {"a bounding-tree jump past its end",
       [](const std::string& g, const Others&) {
         // A negative index in a tree node tells Detour how many nodes to skip, here over a
         // thousand million from the first node.
         return spoiltTile(g, [](Tile& t) { t.set<int>(t.nodes + offsetof(dtBVNode, i), -(1 << 30)); });
       }},
      {"a vertex that is not a number",
       [](const std::string& g, const Others&) {
         // Ordered comparisons with a NaN are false, so a check that only asks whether a value is
         // too small or too large would let it pass.
         return spoiltTile(g, [](Tile& t) { t.set(t.verts, std::nanf("")); });
       }},
      {"a polygon without the walkable flag",
       [](const std::string& g, const Others&) {
         return spoiltTile(g, [](Tile& t) { t.set<unsigned short>(t.polys + offsetof(dtPoly, flags), 0x8000); });
       }},
      {"built for another agent",
       [](const std::string& g, const Others&) {
         return spoiltTile(g, [](Tile& t) { t.set(offsetof(dtMeshHeader, walkableRadius), 0.25f); });
       }},
  };
  const auto root = test::uniqueTempDir("navcache");
  Others others;
  runOnce(root / "other", 5);
  others.other = bytesOf(cacheFiles(root / "other").at(0));
  // A ground of 30 ends at x -15 and 15 instead of -20 and 20. The separate folders leave one file
  // in each for at(0).
  runOnce(root / "otherGround", 0, 30);
  others.otherGround = bytesOf(cacheFiles(root / "otherGround").at(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = root / "trimorph";
    // Without an empty folder the first run would load the file left by the case before instead of
    // building.
    std::filesystem::remove_all(dir);
    const SceneRun built = runOnce(dir);
    const auto file = cacheFiles(dir).at(0);
    const std::string good = bytesOf(file);
    writeBytes(file, c.spoil(good, others));
    const SceneRun again = runOnce(dir);
    EXPECT_TRUE(again.hasMesh);
    EXPECT_FALSE(again.fromCache);
    EXPECT_EQ(again.warnings, 1);
    EXPECT_EQ(again.agentAt, built.agentAt);
    // This also needs the build to be repeatable, byte for byte.
    EXPECT_EQ(bytesOf(file), good) << "the rebuilt mesh replaces the spoilt file";
    EXPECT_TRUE(runOnce(dir).fromCache);
  }
  std::filesystem::remove_all(root);
}

TEST(NavMeshCache, TemporariesAKilledRunLeftAreRemovedWhenTheCacheIsNextWritten) {
  const auto dir = test::uniqueTempDir("navcache") / "trimorph";
  // Creates the cache folder as well, which the writes below rely on, since opening a file stream
  // does not make folders.
  std::filesystem::create_directories(dir / "navmesh-00000000000000ab.bin.tmp7");  // not a file: kept
  const std::vector<std::string> stale = {"navmesh-00000000000000ab.bin.tmp4242", "navmesh-0123456789abcdef.bin.tmp1"};
  const std::vector<std::string> kept = {"navmesh-00000000000000ab.bin", "notes.txt",
                                         "navmesh-00000000000000ab.bin.tmp7"};
  for (const std::string& name : stale) writeBytes(dir / name, "half a mesh");
  writeBytes(dir / kept[0], "another scene's mesh");
  writeBytes(dir / kept[1], "the user's own file");
  const SceneRun built = runOnce(dir);
  ASSERT_TRUE(built.hasMesh);
  for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  EXPECT_EQ(cacheFiles(dir).size(), kept.size() + 1) << "and the scene's own file is written";
  EXPECT_TRUE(runOnce(dir).fromCache);
  std::filesystem::remove_all(dir.parent_path());
}

TEST(NavMeshCache, TheUsersCacheFolderFollowsXdgCacheHome) {
  const char* old = std::getenv("XDG_CACHE_HOME");
  // Copied because setenv may invalidate the pointer getenv returned. Afterwards `old` serves only
  // to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CACHE_HOME", "/tmp/somewhere", 1);
  EXPECT_EQ(nav::defaultCacheDir(), std::filesystem::path("/tmp/somewhere/trimorph"));
  ::setenv("XDG_CACHE_HOME", "relative/path", 1);
  EXPECT_EQ(nav::defaultCacheDir().filename(), "trimorph");
  // Only the last two parts are compared, as what comes before them depends on the user's machine.
  EXPECT_EQ(nav::defaultCacheDir().parent_path().filename(), ".cache") << "a relative value is not used";
  if (old)
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
}
