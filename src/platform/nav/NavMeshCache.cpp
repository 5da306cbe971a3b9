// The navigation-mesh cache. A file holds a fixed header (magic, format, key, the mesh's polygon
// count and bounds, the size and a 64-bit FNV-1a checksum of the Detour tile data) followed by the
// tile data as Detour made it. Nothing in a file is trusted: the header must match the key asked
// for and the data's size and checksum, and the tile's own header and every index in it must lie
// within the tile before Detour sees it, so a truncated, corrupt or foreign file is refused (and
// the caller builds anew) rather than read out of bounds. The key hashes every input of the build
// and the format number; a change to the builder that changes its output must raise kFormat.
#include "platform/nav/NavMeshCache.h"

#include <pwd.h>
#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <unistd.h>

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
constexpr std::uint32_t kFormat = 1;
constexpr std::uint64_t kMaxData = 512ull << 20;

struct Header {
  char magic[8];
  std::uint32_t format;
  std::uint32_t polygons;
  std::uint64_t key;
  std::uint64_t dataSize;
  std::uint64_t checksum;
  float boundsMin[3], boundsMax[3];
};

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

constexpr std::size_t align4(std::size_t x) { return (x + 3) & ~std::size_t(3); }

// The tile's header and the layout it implies fit `size` bytes exactly, and every index stays inside.
bool tileIsSound(const unsigned char* data, std::size_t size, std::string& why) {
  if (size < sizeof(dtMeshHeader)) return why = "tile data shorter than its header", false;
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return why = "not a mesh of this Detour", false;
  if (h.polyCount <= 0 || h.vertCount <= 0 || h.x != 0 || h.y != 0 || h.layer != 0 || h.maxLinkCount < 0 ||
      h.detailMeshCount != h.polyCount || h.detailVertCount < 0 || h.detailTriCount < 0 || h.bvNodeCount < 0 ||
      h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.polyCount > 1 << 20 || h.vertCount > 0xffff)
    return why = "tile header out of range", false;
  const std::size_t expected =
      align4(sizeof(dtMeshHeader)) + align4(sizeof(float) * 3 * h.vertCount) + align4(sizeof(dtPoly) * h.polyCount) +
      align4(sizeof(dtLink) * h.maxLinkCount) + align4(sizeof(dtPolyDetail) * h.detailMeshCount) +
      align4(sizeof(float) * 3 * h.detailVertCount) + align4(sizeof(unsigned char) * 4 * h.detailTriCount) +
      align4(sizeof(dtBVNode) * h.bvNodeCount);
  if (expected != size) return why = "tile size does not match its header", false;
  const auto* polys =
      reinterpret_cast<const dtPoly*>(data + align4(sizeof(dtMeshHeader)) + align4(sizeof(float) * 3 * h.vertCount));
  const auto* details = reinterpret_cast<const dtPolyDetail*>(reinterpret_cast<const unsigned char*>(polys) +
                                                              align4(sizeof(dtPoly) * h.polyCount) +
                                                              align4(sizeof(dtLink) * h.maxLinkCount));
  const auto* detailTris = reinterpret_cast<const unsigned char*>(details) +
                           align4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                           align4(sizeof(float) * 3 * h.detailVertCount);
  const auto* nodes = reinterpret_cast<const dtBVNode*>(detailTris + align4(4 * h.detailTriCount));
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly p;
    std::memcpy(&p, &polys[i], sizeof p);
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND)
      return why = "polygon out of range", false;
    for (int k = 0; k < p.vertCount; ++k) {
      if (p.verts[k] >= h.vertCount) return why = "polygon vertex out of range", false;
      if (p.neis[k] && !(p.neis[k] & DT_EXT_LINK) && p.neis[k] - 1 >= h.polyCount)
        return why = "polygon neighbour out of range", false;
    }
    dtPolyDetail d;
    std::memcpy(&d, &details[i], sizeof d);
    if (static_cast<long>(d.vertBase) + d.vertCount > h.detailVertCount ||
        static_cast<long>(d.triBase) + d.triCount > h.detailTriCount)
      return why = "detail mesh out of range", false;
    for (int t = 0; t < d.triCount; ++t)
      for (int k = 0; k < 3; ++k)
        if (detailTris[(d.triBase + t) * 4 + k] >= p.vertCount + d.vertCount)
          return why = "detail triangle out of range", false;
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    dtBVNode n;
    std::memcpy(&n, &nodes[i], sizeof n);
    if (n.i >= h.polyCount || (n.i < 0 && i - n.i > h.bvNodeCount)) return why = "bounding tree out of range", false;
  }
  return true;
}

BuildResult refuse(std::string& why, const char* reason) {
  why = reason;
  return {};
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

BuildResult loadCached(const std::filesystem::path& folder, std::uint64_t key, std::string& why) {
  BuildResult r;
  why.clear();
  const std::filesystem::path file = cacheFile(folder, key);
  // Through the core reader: a FIFO or a device put in the cache file's place cannot block the load.
  std::string text;
  FileReadResult read = readRegularFile(file, sizeof(Header) + kMaxData, text);
  if (read.kind == FileReadError::Missing) return r;  // no cache yet: not worth a word
  if (!read.ok()) return refuse(why, read.message.c_str());
  Header h{};
  if (text.size() < sizeof h) return refuse(why, "shorter than its header");
  std::memcpy(&h, text.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormat)
    return refuse(why, "not a cache file of this version");
  if (h.key != key) return refuse(why, "made for other colliders or settings");
  if (h.dataSize == 0 || h.dataSize > kMaxData || text.size() != sizeof h + h.dataSize)
    return refuse(why, "its size does not match its header");
  std::vector<unsigned char> data(text.begin() + sizeof h, text.end());
  Fnv sum;
  sum.bytes(data.data(), data.size());
  if (sum.h != h.checksum) return refuse(why, "its checksum does not match (corrupt)");
  if (!tileIsSound(data.data(), data.size(), why)) return r;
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
  r.mesh.reset(mesh);
  r.polygons = static_cast<int>(h.polygons);
  r.boundsMin = Vector3(h.boundsMin[0], h.boundsMin[1], h.boundsMin[2]);
  r.boundsMax = Vector3(h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]);
  return r;
}

bool storeCached(const std::filesystem::path& folder, std::uint64_t key, const BuildResult& built, std::string& why) {
  const dtNavMesh* mesh = built.mesh.get();
  const dtMeshTile* tile = mesh ? mesh->getTile(0) : nullptr;
  if (!tile || !tile->data || tile->dataSize <= 0) return why = "no mesh to store", false;
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.format = kFormat;
  h.polygons = static_cast<std::uint32_t>(built.polygons);
  h.key = key;
  h.dataSize = static_cast<std::uint64_t>(tile->dataSize);
  Fnv sum;
  sum.bytes(tile->data, static_cast<std::size_t>(tile->dataSize));
  h.checksum = sum.h;
  for (int i = 0; i < 3; ++i) {
    h.boundsMin[i] = built.boundsMin[i];
    h.boundsMax[i] = built.boundsMax[i];
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = cacheFile(folder, key);
  std::filesystem::path temp = file;
  temp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(tile->data), tile->dataSize);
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
