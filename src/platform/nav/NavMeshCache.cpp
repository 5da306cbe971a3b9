// The navigation-mesh cache. A file holds a fixed header (magic, format, key, the size of the
// Detour tile data and a 64-bit FNV-1a checksum of the header and the data together) followed by
// the tile data as Detour made it, with the tile's user id set from the key. The cache folder
// belongs to the user, so nothing in a file is trusted: the header must match the key asked for
// and the data's size and checksum; the tile must be laid out exactly as the builder lays one out,
// with every count matching the data's size and every index inside its array, before Detour sees
// it; and it must fit the scene asking for it (the key in its user id, the bounds the scene's
// ground gives, the agent and cell sizes of the settings). So a truncated, corrupt, spliced or
// foreign file is refused (and the caller builds anew) rather than read out of bounds or used for
// the wrong scene. The key hashes every input of the build and the format number; a change to the
// builder that changes its output must raise kFormat.
#include "platform/nav/NavMeshCache.h"

#include <fcntl.h>
#include <pwd.h>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/Recast.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Compat.h"
#include "platform/core/FileRead.h"

namespace tri::nav {

namespace {

constexpr char kMagic[8] = {'T', 'R', 'I', 'N', 'A', 'V', 'M', 'C'};
constexpr std::uint32_t kFormat = 2;
constexpr std::uint64_t kMaxData = 512ull << 20;
// A writer's temporary is the cache file's name with this and its process id appended.
constexpr const char* kTempSuffix = ".tmp";

struct Header {
  char magic[8];
  std::uint32_t format;
  std::uint32_t reserved;  // 0
  std::uint64_t key;
  std::uint64_t dataSize;
  std::uint64_t checksum;  // of the header up to here, then of the data
};
static_assert(sizeof(Header) == 40 && offsetof(Header, checksum) == 32);

struct Fnv {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 0x100000001b3ull;
    }
  }
  void f(float v) {
    const std::uint32_t u = compat::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v);  // -0 and 0 build alike
    bytes(&u, sizeof u);
  }
  void box(const WorldBox& b) {
    for (int i = 0; i < 3; ++i) f(b.center[i]);
    f(b.rotation.w), f(b.rotation.x), f(b.rotation.y), f(b.rotation.z);
    for (int i = 0; i < 3; ++i) f(b.halfExtents[i]);
  }
};

std::uint64_t checksumOf(const Header& h, const unsigned char* data, std::size_t size) {
  Fnv sum;
  sum.bytes(&h, offsetof(Header, checksum));
  sum.bytes(data, size);
  return sum.h;
}

// The tile names the key it was stored under, so a tile moved under another key does not fit.
std::uint32_t tileId(std::uint64_t key) { return static_cast<std::uint32_t>(key ^ (key >> 32)); }

constexpr std::size_t align4(std::size_t x) { return (x + 3) & ~std::size_t(3); }

// Element `i` of the array of T at byte `offset` of `data`, copied out (the data has no alignment
// or type Detour's structures could be read in place with).
template <class T>
T element(const unsigned char* data, std::size_t offset, std::size_t i) {
  T v;
  std::memcpy(&v, data + offset + i * sizeof(T), sizeof v);
  return v;
}

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

bool near(float a, float b) { return std::abs(a - b) <= 1e-4f * std::max(1.0f, std::abs(b)); }

// What the scene asking for a tile says the tile must be.
struct Fit {
  float bmin[3], bmax[3];
  BuildSettings settings;
  std::uint32_t id;
};

// Everything Detour (and the navigation code after it) reads from a single tile the builder made:
// the header's counts against the data's size, every vertex, neighbour, detail-mesh and
// bounding-tree index against its array, the flags and areas the builder gives, coordinates that
// are finite and inside the tile, and what the tile must share with its scene.
bool tileIsSound(const unsigned char* data, std::size_t size, const Fit& fit, std::string& why) {
  if (size < sizeof(dtMeshHeader)) return why = "tile data shorter than its header", false;
  const auto h = element<dtMeshHeader>(data, 0, 0);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return why = "not a mesh of this Detour", false;
  // One tile at the origin of its grid, every polygon a ground polygon with its detail mesh, a
  // bounding tree of two nodes a polygon and no off-mesh links: the layout the builder makes.
  if (h.x != 0 || h.y != 0 || h.layer != 0 || h.polyCount < 1 || h.polyCount >= 0xffff || h.vertCount < 3 ||
      h.vertCount > 0xffff || h.detailMeshCount != h.polyCount || h.detailVertCount < 0 || h.detailVertCount > 0xffff ||
      h.detailTriCount < h.polyCount || h.detailTriCount > h.polyCount * 255 || h.bvNodeCount != 2 * h.polyCount ||
      h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.maxLinkCount < 3 * h.polyCount ||
      h.maxLinkCount > DT_VERTS_PER_POLYGON * h.polyCount)
    return why = "tile header out of range", false;
  const std::size_t vertsAt = align4(sizeof(dtMeshHeader));
  const std::size_t polysAt = vertsAt + align4(sizeof(float) * 3 * h.vertCount);
  const std::size_t linksAt = polysAt + align4(sizeof(dtPoly) * h.polyCount);
  const std::size_t detailsAt = linksAt + align4(sizeof(dtLink) * h.maxLinkCount);
  const std::size_t detailVertsAt = detailsAt + align4(sizeof(dtPolyDetail) * h.detailMeshCount);
  const std::size_t detailTrisAt = detailVertsAt + align4(sizeof(float) * 3 * h.detailVertCount);
  const std::size_t nodesAt = detailTrisAt + align4(4 * static_cast<std::size_t>(h.detailTriCount));
  if (nodesAt + align4(sizeof(dtBVNode) * h.bvNodeCount) != size)
    return why = "tile size does not match its header", false;

  // Its scene: the key, the bounds of the scene's ground, the agent and the cell it was built for.
  const BuildSettings& s = fit.settings;
  if (h.userId != fit.id) return why = "its tile was stored under another key", false;
  if (h.walkableHeight != s.agentHeight || h.walkableRadius != s.agentRadius || h.walkableClimb != s.agentClimb ||
      h.bvQuantFactor != 1.0f / s.cellSize)
    return why = "its tile was built for another agent or cell size", false;
  if (!finite3(h.bmin) || !finite3(h.bmax)) return why = "tile bounds out of range", false;
  for (int a = 0; a < 3; ++a)
    if (!near(h.bmin[a], fit.bmin[a]) || !near(h.bmax[a], fit.bmax[a]))
      return why = "its tile does not cover this scene's ground", false;
  // Detour divides by the tile's width and depth and quantises positions in it to 16 bits.
  for (int a = 0; a < 3; ++a)
    if (!(h.bmax[a] - h.bmin[a] > 0) || !((h.bmax[a] - h.bmin[a]) * h.bvQuantFactor < 65534.0f))
      return why = "tile bounds out of range", false;

  // Every vertex lies in the tile (a cell of rounding and a metre of detail height aside).
  const float margin = 1.0f + s.cellSize + s.cellHeight;
  auto inside = [&](const float* v) {
    if (!finite3(v)) return false;
    for (int a = 0; a < 3; ++a)
      if (v[a] < h.bmin[a] - margin || v[a] > h.bmax[a] + margin) return false;
    return true;
  };
  for (int i = 0; i < h.vertCount; ++i) {
    const auto v = element<std::array<float, 3>>(data, vertsAt, i);
    if (!inside(v.data())) return why = "vertex out of range", false;
  }
  for (int i = 0; i < h.detailVertCount; ++i) {
    const auto v = element<std::array<float, 3>>(data, detailVertsAt, i);
    if (!inside(v.data())) return why = "detail vertex out of range", false;
  }

  int links = 0;
  for (int i = 0; i < h.polyCount; ++i) {
    const auto p = element<dtPoly>(data, polysAt, i);
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND)
      return why = "polygon out of range", false;
    // The builder's only area is the walkable one, and it carries the flag the query filter wants.
    if (p.getArea() != RC_WALKABLE_AREA || p.flags != kWalkFlag) return why = "polygon flags out of range", false;
    links += p.vertCount;
    for (int k = 0; k < p.vertCount; ++k) {
      if (p.verts[k] >= h.vertCount) return why = "polygon vertex out of range", false;
      // A neighbour is another polygon of this tile that names this one back; there are no portals.
      const int n = p.neis[k];
      if (n == 0) continue;
      if (n > h.polyCount || n == i + 1) return why = "polygon neighbour out of range", false;
      const auto q = element<dtPoly>(data, polysAt, n - 1);
      bool back = false;
      for (int e = 0; e < std::min<int>(q.vertCount, DT_VERTS_PER_POLYGON); ++e) back = back || q.neis[e] == i + 1;
      if (!back) return why = "polygon neighbour out of range", false;
    }
    // Detour takes each polygon's height from its detail triangles and its nearest point from
    // their outer edges: each polygon needs triangles, and one with an edge on its outline.
    const auto d = element<dtPolyDetail>(data, detailsAt, i);
    if (static_cast<std::uint64_t>(d.vertBase) + d.vertCount > static_cast<std::uint64_t>(h.detailVertCount) ||
        static_cast<std::uint64_t>(d.triBase) + d.triCount > static_cast<std::uint64_t>(h.detailTriCount) ||
        d.triCount == 0)
      return why = "detail mesh out of range", false;
    bool outline = false;
    for (int t = 0; t < d.triCount; ++t) {
      const auto tri = element<std::array<unsigned char, 4>>(data, detailTrisAt, d.triBase + t);
      for (int k = 0; k < 3; ++k)
        if (tri[k] >= p.vertCount + d.vertCount) return why = "detail triangle out of range", false;
      constexpr int kAnyOutlineEdge =
          DT_DETAIL_EDGE_BOUNDARY | DT_DETAIL_EDGE_BOUNDARY << 2 | DT_DETAIL_EDGE_BOUNDARY << 4;
      outline = outline || (tri[3] & kAnyOutlineEdge) != 0;
    }
    if (!outline) return why = "detail mesh has no outline", false;
  }
  // One link an edge, as the builder counts them.
  if (h.maxLinkCount != links) return why = "tile header out of range", false;

  for (int i = 0; i < h.bvNodeCount; ++i) {
    const auto n = element<dtBVNode>(data, nodesAt, i);
    // A leaf names a polygon; any other node skips ahead to a node inside the tree (or its end).
    if (n.i >= h.polyCount || (n.i < 0 && -static_cast<long long>(n.i) > h.bvNodeCount - i))
      return why = "bounding tree out of range", false;
  }
  return true;
}

BuildResult refuse(std::string& why, const char* reason) {
  why = reason;
  return {};
}

// Serialises writers of one cache folder, so that a temporary found while holding it is one a run
// left when it died. Without locks (some network file systems) nothing is removed.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

void removeStaleTemporaries(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code entryEc;
    if (name.rfind("navmesh-", 0) == 0 && name.find(std::string(".bin") + kTempSuffix) != std::string::npos &&
        it->is_regular_file(entryEc))
      std::filesystem::remove(it->path(), entryEc);
  }
}

}  // namespace

std::uint64_t cacheKey(const Geometry& geometry, const BuildSettings& s) {
  Fnv h;
  h.bytes(kMagic, sizeof kMagic);
  h.bytes(&kFormat, sizeof kFormat);
  const std::uint32_t v = DT_NAVMESH_VERSION;
  h.bytes(&v, sizeof v);
  for (float x : {s.agentRadius, s.agentHeight, s.agentClimb, s.agentMaxSlope, s.cellSize, s.cellHeight}) h.f(x);
  const std::uint64_t counts[2] = {geometry.ground.size(), geometry.obstacles.size()};
  h.bytes(counts, sizeof counts);
  for (const WorldBox& b : geometry.ground) h.box(b);
  for (const WorldBox& b : geometry.obstacles) h.box(b);
  return h.h;
}

std::filesystem::path cacheFile(const std::filesystem::path& folder, std::uint64_t key) {
  char name[40];
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
  return folder / name;
}

std::string cacheFileBytes(std::uint64_t key, const unsigned char* tile, std::size_t size) {
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.format = kFormat;
  h.key = key;
  h.dataSize = size;
  std::string bytes(sizeof h, '\0');
  bytes.append(reinterpret_cast<const char*>(tile), size);
  auto* data = reinterpret_cast<unsigned char*>(bytes.data()) + sizeof h;
  if (size >= sizeof(dtMeshHeader)) {
    const std::uint32_t id = tileId(key);
    std::memcpy(data + offsetof(dtMeshHeader, userId), &id, sizeof id);
  }
  h.checksum = checksumOf(h, data, size);
  std::memcpy(bytes.data(), &h, sizeof h);
  return bytes;
}

BuildResult loadCached(const std::filesystem::path& folder, const Geometry& geometry, const BuildSettings& settings,
                       std::string& why) {
  BuildResult r;
  why.clear();
  const std::uint64_t key = cacheKey(geometry, settings);
  const std::filesystem::path file = cacheFile(folder, key);
  // Through the core reader: a FIFO or a device put in the cache file's place cannot block the load.
  std::string text;
  FileReadResult read = readRegularFile(file, sizeof(Header) + kMaxData, text);
  if (read.kind == FileReadError::Missing) return r;  // no cache yet: not worth a word
  if (!read.ok()) return refuse(why, read.message.c_str());
  Header h{};
  if (text.size() < sizeof h) return refuse(why, "shorter than its header");
  std::memcpy(&h, text.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormat || h.reserved != 0)
    return refuse(why, "not a cache file of this version");
  if (h.key != key) return refuse(why, "made for other colliders or settings");
  if (h.dataSize == 0 || h.dataSize > kMaxData || text.size() != sizeof h + h.dataSize)
    return refuse(why, "its size does not match its header");
  std::vector<unsigned char> data(text.begin() + sizeof h, text.end());
  if (checksumOf(h, data.data(), data.size()) != h.checksum)
    return refuse(why, "its checksum does not match (corrupt)");
  Fit fit{};
  fit.settings = settings;
  fit.id = tileId(key);
  if (!meshBounds(geometry, settings, fit.bmin, fit.bmax)) return refuse(why, "the scene has no ground to fit it to");
  if (!tileIsSound(data.data(), data.size(), fit, why)) return r;
  auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!copy || !mesh) {
    dtFree(copy);
    dtFreeNavMesh(mesh);
    return refuse(why, "out of memory");
  }
  std::memcpy(copy, data.data(), data.size());
  if (dtStatusFailed(mesh->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
    dtFreeNavMesh(mesh);  // frees the tile data too
    return refuse(why, "Detour refused its tile");
  }
  const auto tile = element<dtMeshHeader>(data.data(), 0, 0);
  r.mesh.reset(mesh);
  r.polygons = tile.polyCount;
  r.boundsMin = Vector3(tile.bmin[0], tile.bmin[1], tile.bmin[2]);
  r.boundsMax = Vector3(tile.bmax[0], tile.bmax[1], tile.bmax[2]);
  return r;
}

bool storeCached(const std::filesystem::path& folder, const Geometry& geometry, const BuildSettings& settings,
                 const BuildResult& built, std::string& why) {
  const dtNavMesh* mesh = built.mesh.get();
  const dtMeshTile* tile = mesh ? mesh->getTile(0) : nullptr;
  if (!tile || !tile->data || tile->dataSize <= 0) return why = "no mesh to store", false;
  const std::uint64_t key = cacheKey(geometry, settings);
  const std::string bytes = cacheFileBytes(key, tile->data, static_cast<std::size_t>(tile->dataSize));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const FolderLock lock(folder);
  if (lock.held()) removeStaleTemporaries(folder);
  const std::filesystem::path file = cacheFile(folder, key);
  std::filesystem::path temp = file;
  temp += kTempSuffix + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return why = "cannot write '" + temp.string() + "'", false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return why = "cannot write '" + file.string() + "'", false;
  }
  return true;
}

std::filesystem::path defaultCacheDir() {
  // A relative XDG_CACHE_HOME is invalid by the base-directory rules and would depend on the working folder.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "trimorph";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".cache/trimorph";
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return std::filesystem::path(pw->pw_dir) / ".cache/trimorph";
  return {};
}

}  // namespace tri::nav
