#include "platform/nav/NavMeshBuilder.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/core/EngineCore.h"

namespace tri::nav {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

BuildSettings settingsFromEngine() {
  BuildSettings s;
  EngineCore* engine = EngineCore::tryCurrent();
  if (!engine) return s;
  const Settings& cfg = engine->settings();
  s.agentRadius = cfg.getFloat("navigation.agentRadius", s.agentRadius);
  s.agentHeight = cfg.getFloat("navigation.agentHeight", s.agentHeight);
  s.agentClimb = cfg.getFloat("navigation.agentClimb", s.agentClimb);
  s.agentMaxSlope = cfg.getFloat("navigation.agentMaxSlope", s.agentMaxSlope);
  s.cellSize = cfg.getFloat("navigation.cellSize", s.cellSize);
  s.cellHeight = cfg.getFloat("navigation.cellHeight", s.cellHeight);
  return s;
}

namespace {

std::array<Vector3, 8> corners(const WorldBox& b) {
  std::array<Vector3, 8> c;
  for (int i = 0; i < 8; ++i) {
    Vector3 local((i & 1) ? b.halfExtents.x : -b.halfExtents.x, (i & 2) ? b.halfExtents.y : -b.halfExtents.y,
                  (i & 4) ? b.halfExtents.z : -b.halfExtents.z);
    c[i] = b.center + b.rotation * local;
  }
  return c;
}

// The four corners of the face of `box` on local axis `axis` at side `sign`, wound so that Recast's
// normal cross(v1 - v0, v2 - v0) points out of the box.
std::array<Vector3, 4> face(const WorldBox& box, int axis, int sign, Vector3& outward) {
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  std::array<Vector3, 4> q;
  const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    Vector3 local(0);
    local[axis] = sign * box.halfExtents[axis];
    local[u] = su[k] * box.halfExtents[u];
    local[v] = sv[k] * box.halfExtents[v];
    q[k] = box.center + box.rotation * local;
  }
  Vector3 n(0);
  n[axis] = static_cast<float>(sign);
  outward = box.rotation * n;
  if (glm::dot(glm::cross(q[1] - q[0], q[2] - q[0]), outward) < 0) std::swap(q[1], q[3]);
  return q;
}

void appendQuad(const std::array<Vector3, 4>& q, std::vector<float>& verts, std::vector<int>& tris) {
  const int base = static_cast<int>(verts.size() / 3);
  for (const Vector3& p : q) verts.insert(verts.end(), {p.x, p.y, p.z});
  tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

bool finite(const WorldBox& b) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(b.center[i]) || !std::isfinite(b.halfExtents[i]) || b.halfExtents[i] < 0) return false;
  return std::isfinite(b.rotation.w) && std::isfinite(b.rotation.x) && std::isfinite(b.rotation.y) &&
         std::isfinite(b.rotation.z);
}

// Keeps Recast's reasons for a failed step so the error line can say which one it was.
class BuildContext : public rcContext {
 public:
  BuildContext() : rcContext(true) {}
  std::string last;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) last.assign(msg, static_cast<std::size_t>(std::max(0, len)));
  }
};

struct Scratch {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~Scratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

BuildResult fail(std::string why, const BuildContext& ctx) {
  BuildResult r;
  r.error = std::move(why);
  if (!ctx.last.empty()) r.error += " (" + ctx.last + ")";
  return r;
}

// The voxel grid's box: the ground's bounds, raised to hold the obstacles standing on it, with room
// for the agent above and below. `verts` holds the ground's upward faces first (`groundVerts` of them).
void gridBounds(const Geometry& geometry, const BuildSettings& s, int groundVerts, const std::vector<float>& verts,
                float* bmin, float* bmax) {
  // Bounds come from the ground alone: obstacles off it add nothing walkable.
  rcCalcBounds(verts.data(), groundVerts, bmin, bmax);
  // Obstacles standing on the ground must fit in the grid's height, or their tops are clipped off.
  for (const WorldBox& b : geometry.obstacles) {
    if (!finite(b)) continue;
    std::vector<float> unused;
    float minY, maxY;
    footprint(b, unused, minY, maxY);
    bmax[1] = std::max(bmax[1], std::min(maxY, bmax[1] + 100.0f));
  }
  // Voxel tops round up to the next cell boundary; with the grid a hair above a whole number of
  // cells below the lowest ground, ground at that height (and at whole cells above it) comes out
  // exact instead of a cell high.
  bmin[1] -= s.agentHeight - 0.01f * s.cellHeight;
  bmax[1] += s.agentHeight;
}

}  // namespace

void appendUpwardFaces(const WorldBox& box, std::vector<float>& verts, std::vector<int>& tris) {
  for (int axis = 0; axis < 3; ++axis)
    for (int sign : {-1, 1}) {
      Vector3 n;
      auto q = face(box, axis, sign, n);
      if (n.y > 1e-4f) appendQuad(q, verts, tris);
    }
}

void appendAllFaces(const WorldBox& box, std::vector<float>& verts, std::vector<int>& tris) {
  for (int axis = 0; axis < 3; ++axis)
    for (int sign : {-1, 1}) {
      Vector3 n;
      appendQuad(face(box, axis, sign, n), verts, tris);
    }
}

void footprint(const WorldBox& box, std::vector<float>& polygon, float& minY, float& maxY) {
  auto c = corners(box);
  minY = maxY = c[0].y;
  std::array<glm::vec2, 8> pts;
  for (int i = 0; i < 8; ++i) {
    pts[i] = {c[i].x, c[i].z};
    minY = std::min(minY, c[i].y);
    maxY = std::max(maxY, c[i].y);
  }
  std::sort(pts.begin(), pts.end(), [](auto a, auto b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  // Monotone chain; the footprint of a box has at most six hull corners.
  std::array<glm::vec2, 16> hull;
  int k = 0;
  auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  for (int i = 0; i < 8; ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (int i = 6, lower = k + 1; i >= 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  polygon.clear();
  for (int i = 0; i < k - 1; ++i) polygon.insert(polygon.end(), {hull[i].x, 0.0f, hull[i].y});
}

bool meshBounds(const Geometry& geometry, const BuildSettings& s, float* bmin, float* bmax) {
  std::vector<float> verts;
  std::vector<int> tris;
  for (const WorldBox& b : geometry.ground)
    if (finite(b)) appendUpwardFaces(b, verts, tris);
  if (verts.empty() || !(s.cellHeight > 0) || !(s.agentHeight > 0)) return false;
  gridBounds(geometry, s, static_cast<int>(verts.size() / 3), verts, bmin, bmax);
  // The compact heightfield, and so every later stage and the tile, reaches one agent height higher.
  const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  bmax[1] += walkableHeight * s.cellHeight;
  return true;
}

BuildResult build(const Geometry& geometry, const BuildSettings& s) {
  BuildContext ctx;
  if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || !(s.agentRadius >= 0) ||
      !(s.agentClimb >= 0) || !(s.agentMaxSlope > 0 && s.agentMaxSlope < 90))
    return fail("navigation settings out of range (cell size and height, agent height > 0; slope in (0, 90))", ctx);

  std::vector<float> verts;
  std::vector<int> tris;
  for (const WorldBox& b : geometry.ground)
    if (finite(b)) appendUpwardFaces(b, verts, tris);
  if (tris.empty()) return fail("no walkable surface: mark the ground's static box colliders walkable", ctx);
  const std::size_t groundTris = tris.size() / 3;
  const int groundVerts = static_cast<int>(verts.size() / 3);
  for (const WorldBox& b : geometry.obstacles)
    if (finite(b)) appendAllFaces(b, verts, tris);
  const int nverts = static_cast<int>(verts.size() / 3);
  const int ntris = static_cast<int>(tris.size() / 3);

  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Islands under 2 square metres are dropped; regions under 20 are merged into neighbours.
  cfg.minRegionArea = static_cast<int>(std::ceil(2.0f / (cfg.cs * cfg.cs)));
  cfg.mergeRegionArea = static_cast<int>(std::ceil(20.0f / (cfg.cs * cfg.cs)));
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;

  gridBounds(geometry, s, groundVerts, verts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // The voxel passes cost about 40 bytes a cell: a cap on the cells, not only on each side, keeps
  // a scene with one huge ground box from taking gigabytes and minutes (8M cells: about 1.4 km
  // square at 0.5 m cells, some 350 MB at the peak).
  constexpr long long kMaxCells = 8ll << 20;
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 16384 || cfg.height > 16384 ||
      static_cast<long long>(cfg.width) * cfg.height > kMaxCells)
    return fail("walkable area too large for cell size " + std::to_string(cfg.cs) + " (" + std::to_string(cfg.width) +
                    " x " + std::to_string(cfg.height) + " cells, at most " + std::to_string(kMaxCells) +
                    "); use a larger navigation.cellSize or a smaller ground",
                ctx);

  Scratch sc;
  sc.solid = rcAllocHeightfield();
  if (!sc.solid || !rcCreateHeightfield(&ctx, *sc.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("out of memory for the voxel grid", ctx);

  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), static_cast<int>(groundTris),
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *sc.solid, cfg.walkableClimb))
    return fail("rasterising the scene failed", ctx);

  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *sc.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *sc.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *sc.solid);

  sc.chf = rcAllocCompactHeightfield();
  if (!sc.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *sc.solid, *sc.chf))
    return fail("building the compact heightfield failed", ctx);
  rcFreeHeightField(sc.solid);
  sc.solid = nullptr;

  // Solid boxes are cleared before erosion so agents keep their radius away from them too; a
  // little below the box as well, since its bottom rarely lands on a voxel boundary.
  std::vector<float> poly;
  for (const WorldBox& b : geometry.obstacles) {
    if (!finite(b)) continue;
    float minY, maxY;
    footprint(b, poly, minY, maxY);
    if (poly.size() >= 9)
      rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(poly.size() / 3), minY - 2 * cfg.ch, maxY, RC_NULL_AREA,
                           *sc.chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *sc.chf)) return fail("eroding the walkable area failed", ctx);
  if (!rcBuildDistanceField(&ctx, *sc.chf)) return fail("building the distance field failed", ctx);
  if (!rcBuildRegions(&ctx, *sc.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return fail("building regions failed", ctx);

  sc.cset = rcAllocContourSet();
  if (!sc.cset || !rcBuildContours(&ctx, *sc.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *sc.cset))
    return fail("building contours failed", ctx);
  sc.pmesh = rcAllocPolyMesh();
  if (!sc.pmesh || !rcBuildPolyMesh(&ctx, *sc.cset, cfg.maxVertsPerPoly, *sc.pmesh))
    return fail("building polygons failed", ctx);
  sc.dmesh = rcAllocPolyMeshDetail();
  if (!sc.dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *sc.pmesh, *sc.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *sc.dmesh))
    return fail("building the detail mesh failed", ctx);

  if (sc.pmesh->npolys <= 0)
    return fail("no walkable polygons: the ground is too small, too steep or covered for the agent size", ctx);
  if (sc.pmesh->nverts >= 0xffff) return fail("too many vertices for one tile; use a larger cell size", ctx);

  for (int i = 0; i < sc.pmesh->npolys; ++i)
    sc.pmesh->flags[i] = sc.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof(params));
  params.verts = sc.pmesh->verts;
  params.vertCount = sc.pmesh->nverts;
  params.polys = sc.pmesh->polys;
  params.polyAreas = sc.pmesh->areas;
  params.polyFlags = sc.pmesh->flags;
  params.polyCount = sc.pmesh->npolys;
  params.nvp = sc.pmesh->nvp;
  params.detailMeshes = sc.dmesh->meshes;
  params.detailVerts = sc.dmesh->verts;
  params.detailVertsCount = sc.dmesh->nverts;
  params.detailTris = sc.dmesh->tris;
  params.detailTriCount = sc.dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, sc.pmesh->bmin);
  rcVcopy(params.bmax, sc.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize) || !data || dataSize <= 0)
    return fail("creating the navigation mesh data failed", ctx);
  NavMeshPtr mesh(dtAllocNavMesh());
  if (!mesh) {
    dtFree(data);
    return fail("out of memory for the navigation mesh", ctx);
  }
  if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return fail("initialising the navigation mesh failed", ctx);
  }

  BuildResult r;
  r.mesh = std::move(mesh);
  r.polygons = sc.pmesh->npolys;
  r.boundsMin = Vector3(sc.pmesh->bmin[0], sc.pmesh->bmin[1], sc.pmesh->bmin[2]);
  r.boundsMax = Vector3(sc.pmesh->bmax[0], sc.pmesh->bmax[1], sc.pmesh->bmax[2]);
  return r;
}

}  // namespace tri::nav
