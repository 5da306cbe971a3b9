#pragma once
// Navigation internals: turns world boxes into a Detour navigation mesh. Included only by the
// navigation sources and the benchmarks; components never see it, so the Detour type is only
// forward-declared here.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

class dtNavMesh;

namespace tri::nav {

// The agent the mesh is built for and the voxel grid it is built on (metres, degrees).
struct BuildSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;
  float agentMaxSlope = 45.0f;
  float cellSize = 0.5f;
  float cellHeight = 0.2f;
};

// An oriented box in world space.
struct WorldBox {
  Vector3 center{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  Vector3 halfExtents{0.5f, 0.5f, 0.5f};
};

// What the mesh is built from: boxes whose upward faces are ground, and solid boxes nothing may
// stand in or on.
struct Geometry {
  std::vector<WorldBox> ground;
  std::vector<WorldBox> obstacles;
};

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

struct BuildResult {
  NavMeshPtr mesh;    // null on failure
  std::string error;  // why the build failed ("no walkable surface", ...)
  int polygons = 0;
  Vector3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
};

// Every polygon of a built mesh carries this flag so Detour's default filter accepts it.
inline constexpr unsigned short kWalkFlag = 1;

// Reads settings.json "navigation.*" of the running engine (defaults when absent or no engine).
BuildSettings settingsFromEngine();

// Builds a single-tile mesh. Never throws; an empty or degenerate input gives an error, not a crash.
BuildResult build(const Geometry& geometry, const BuildSettings& settings);

// The bounds the mesh `build` makes of these inputs will have (the same floats, worked out the same
// way); false when there is no ground to build on.
bool meshBounds(const Geometry& geometry, const BuildSettings& settings, float* bmin, float* bmax);

// Triangles (counter-clockwise seen from above, as the voxeliser wants them) of the faces of `box`
// that face upward; appended to `verts` (x, y, z triples) and `tris` (index triples).
void appendUpwardFaces(const WorldBox& box, std::vector<float>& verts, std::vector<int>& tris);
// All twelve triangles of `box`, wound outward.
void appendAllFaces(const WorldBox& box, std::vector<float>& verts, std::vector<int>& tris);
// Footprint of `box` seen from above (convex, counter-clockwise, x/y/z triples with y unused) and its
// vertical extent.
void footprint(const WorldBox& box, std::vector<float>& polygon, float& minY, float& maxY);

}  // namespace tri::nav
