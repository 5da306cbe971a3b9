// Navigation cost: agents chasing a moving target and the mesh build, each through the engine
// and through the bare library calls doing the same work, on a 400 x 400 floor with 200 boxes.
#include <benchmark/benchmark.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/Collider.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"
#include "support/AllocCounter.h"

// Steady state: no allocation per frame, and the heap's bytes in use do not grow frame over frame.
static long heapInUse() { return static_cast<long>(mallinfo2().uordblks); }

// Counts the calling thread's CPU time only, so waiting and work on other threads stay out of it.
// Seconds and nanoseconds are joined in milliseconds: 2 s and 500,000 ns give 2000.5. Only the
// difference of two readings means anything.
static double threadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

namespace {

using namespace tri;

constexpr float kFrame = 1.0f / 60.0f;
// Two simulated seconds, run untimed, so that first path searches and buffer growth are mostly
// over before the counters take their baselines.
constexpr int kWarmupFrames = 120;

// Entry i of boxCentres, boxSizes and geometry.obstacles is the same box, so the three must be
// filled together. The geometry holds half extents, boxSizes whole edge lengths.
struct Layout {
  nav::Geometry geometry;
  std::vector<Vector3> boxCentres, boxSizes;
};

// Built on the first call and then shared by reference. The fixed seed gives the engine's scene
// and the bare library calls the same boxes.
const Layout& layout() {
  static const Layout l = [] {
    Layout out;
    nav::WorldBox ground;
    // Half a metre down with a half height of 0.5 puts the floor's top at y = 0, the height at
    // which the boxes stand and the agents start.
    ground.center = {0, -0.5f, 0};
    ground.halfExtents = {200, 0.5f, 200};
    out.geometry.ground.push_back(ground);
    Random rng(20240611);
    for (int i = 0; i < 200; ++i) {
      Vector3 size(1 + 4 * rng.nextFloat(), 1 + 4 * rng.nextFloat(), 1 + 4 * rng.nextFloat());
      // For draws from 0 to 1 a centre stays within 190 and a half edge within 2.5, so a box
      // reaches 192.5 at most and never overhangs the floor's edge at 200. Half the height as y
      // stands the box on the floor.
      Vector3 centre(-190 + 380 * rng.nextFloat(), size.y * 0.5f, -190 + 380 * rng.nextFloat());
      out.boxCentres.push_back(centre);
      out.boxSizes.push_back(size);
      nav::WorldBox b;
      b.center = centre;
      b.halfExtents = size * 0.5f;
      out.geometry.obstacles.push_back(b);
    }
    return out;
  }();
  return l;
}

// A pure function of the frame number, so the engine and library runs chase the same path. Frame
// 60 is one second: a = 0.05, which gives about (99.9, 0, 5.0). The circle ignores the boxes, so
// the target may pass through one.
Vector3 targetAt(int frame) {
  const float a = frame * kFrame * 0.05f;  // 5 m/s around a 100 m circle
  return {100 * std::cos(a), 0, 100 * std::sin(a)};
}

// Seeded afresh on each call: the list for 10 agents is the beginning of the list for 100, and
// both sides start from the same points. The points are not tested against the boxes.
std::vector<Vector3> agentStarts(int count) {
  Random rng(7);
  std::vector<Vector3> out;
  for (int i = 0; i < count; ++i) out.push_back({-150 + 300 * rng.nextFloat(), 0, -150 + 300 * rng.nextFloat()});
  return out;
}

class BenchEngine {
 public:
  BenchEngine() {
    registerEngineTypes();
    // The process id keeps two running benchmarks apart. Within one process the path is the same
    // for every instance, so one must be destroyed before the next is made.
    root_ = std::filesystem::temp_directory_path() / ("trimorph-navbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "assets");
    // These values are in metres and have to agree with the cell counts in RawMeshBuild, or the
    // two builds do different work. The temporary stream closes at the end of the statement, so
    // the file is complete before the Engine is constructed.
    std::ofstream(root_ / "assets/settings.json") << R"({"scenes": ["Bench"], "navigation": {"agentRadius": 0.5,
      "agentHeight": 2, "agentClimb": 0.4, "agentMaxSlope": 45, "cellSize": 0.5, "cellHeight": 0.2}})";
    EngineOptions o;
    o.assetsDir = root_ / "assets";
    o.dataDir = root_ / "data";
    engine_ = std::make_unique<Engine>(o);
    Scene& s = engine_->scenes().adopt(std::make_unique<Scene>("Bench", 0));
    const Layout& l = layout();
    // The same slab as the layout's ground, here as full size: 400 x 1 x 400 against half extents
    // of 200, 0.5 and 200. Only this collider is marked walkable.
    auto& ground = s.createObject("Ground").addComponent<BoxCollider>();
    ground.size = {400, 1, 400};
    ground.walkable = true;
    ground.transform().setPosition({0, -0.5f, 0});
    for (std::size_t i = 0; i < l.boxCentres.size(); ++i) {
      auto& box = s.createObject("Box").addComponent<BoxCollider>();
      box.size = l.boxSizes[i];
      box.transform().setPosition(l.boxCentres[i]);
    }
  }
  ~BenchEngine() {
    // The engine goes first, while its asset and data folders still exist. The error_code overload
    // then keeps a failed removal from throwing out of the destructor.
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->scene(); }

 private:
  std::filesystem::path root_;
  std::unique_ptr<Engine> engine_;
};

// Argument 0 is the frame of the same scene with no agent: the loop and physics the others include.
// Agents with avoidance walk in the crowd; without it (EngineFieldChase) each follows the shared
// field of the target's polygon alone, its destination set every frame as a game would.
void chase(benchmark::State& state, bool avoidance) {
  const int count = static_cast<int>(state.range(0));
  BenchEngine bench;
  Scene& s = bench.scene();
  // The mesh is built before any agent is created. On failure the function returns without
  // entering the timed loop, and the run is reported as an error.
  if (!s.system<NavigationWorld>().rebuild()) {
    state.SkipWithError("navigation mesh build failed");
    return;
  }
  std::vector<NavMeshAgent*> agents;
  for (const Vector3& p : agentStarts(count)) {
    GameObject& o = s.createObject("Agent");
    o.transform().setPosition(p);
    agents.push_back(&o.addComponent<NavMeshAgent>());
    agents.back()->avoidance = avoidance;
  }
  Transform& target = s.createObject("Target").transform();
  int frame = 0;
  // One frame of the chase: the target moves first, then all agents get that same position, then
  // the engine advances. The frame counter runs on from the warm-up, so timing begins at frame 120
  // of the circle.
  auto one = [&] {
    target.setPosition(targetAt(frame++));
    const Vector3 goal = target.position();
    for (NavMeshAgent* a : agents) a->setDestination(goal);
    bench.engine().frame(kFrame);
  };
  for (int i = 0; i < kWarmupFrames; ++i) one();
  // Each frame's own CPU time as well: a crowd that did all its work every other frame would show
  // as a mean that hides a spike every other frame.
  std::vector<double> frameMs;
  // Room for at least 65,536 samples, reserved ahead of the two baselines below so that it counts
  // neither as heap growth nor as an allocation. The size check in the loop drops later samples
  // rather than let the vector grow.
  frameMs.reserve(1 << 16);
  const long before = heapInUse();
  const long allocsBefore = benchAllocations();
  for (auto _ : state) {
    const double t0 = threadCpuMs();
    one();
    if (frameMs.size() < frameMs.capacity()) frameMs.push_back(threadCpuMs() - t0);
  }
  // Both counters are averages: one buffer that grows once in 1,000 frames shows as 0.001
  // allocations per frame.
  state.counters["heapGrowth/frame"] = double(heapInUse() - before) / double(state.iterations());
  state.counters["allocs/frame"] = double(benchAllocations() - allocsBefore) / double(state.iterations());
  if (!frameMs.empty()) {
    // Sorting turns positions into percentiles: of 1,000 samples the median is entry 500 and p90
    // entry 900. With a single sample all four indices are 0, so none runs past the end.
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["frame_ms_min"] = frameMs.front();
    state.counters["frame_ms_median"] = frameMs[frameMs.size() / 2];
    state.counters["frame_ms_p90"] = frameMs[frameMs.size() * 9 / 10];
    state.counters["frame_ms_max"] = frameMs.back();
  }
  // Each true adds one. A total below the agent count means that some agents stood off the mesh at
  // the end and did not do the full work.
  int onMesh = 0;
  for (NavMeshAgent* a : agents) onMesh += a->isOnNavMesh();
  state.counters["onMesh"] = onMesh;
}

void EngineCrowdChase(benchmark::State& state) { chase(state, true); }
void EngineFieldChase(benchmark::State& state) { chase(state, false); }

// One agent given a destination D metres beyond the floor's edge every frame (a target flying off
// the mesh): the nearest point of the mesh is searched over the mesh's own bounds, so the frame
// costs the same at every distance.
void EngineFarDestination(benchmark::State& state) {
  const float beyond = static_cast<float>(state.range(0));
  BenchEngine bench;
  Scene& s = bench.scene();
  if (!s.system<NavigationWorld>().rebuild()) {
    state.SkipWithError("navigation mesh build failed");
    return;
  }
  GameObject& o = s.createObject("Agent");
  o.transform().setPosition({0, 0, 0});
  NavMeshAgent& agent = o.addComponent<NavMeshAgent>();
  int frame = 0;
  auto one = [&] {
    // The floor ends at x = 200, so argument 1000 asks for x = 1200. The z value alternates
    // between 0 and 0.5, so no frame repeats the destination of the one before.
    agent.setDestination({200 + beyond, 5, (frame++ % 2) * 0.5f});
    bench.engine().frame(kFrame);
  };
  for (int i = 0; i < kWarmupFrames; ++i) one();
  for (auto _ : state) one();
  state.counters["onMesh"] = agent.isOnNavMesh();
}

// The same chase with the library alone: one crowd, the target's polygon found once a frame, paths
// slid along with the target and searched again every two seconds.
void RawCrowdChase(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // This result owns the mesh. The query and the crowd only point into it, which is why both are
  // freed before the function returns.
  nav::BuildResult built = nav::build(layout().geometry, nav::BuildSettings{});
  if (!built.mesh) {
    state.SkipWithError("navigation mesh build failed");
    return;
  }
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  // The second argument is the search node limit; a path search that uses up its 2048 nodes ends
  // with a partial result.
  query->init(built.mesh.get(), 2048);
  dtCrowd* crowd = dtAllocCrowd();
  // At least 64 places and never fewer than count, so addAgent below always finds a free one. The
  // radius is the largest an agent in this crowd may have.
  crowd->init(std::max(64, count), 0.5f, built.mesh.get());
  dtObstacleAvoidanceParams avoid{0.5f, 2.0f, 0.75f, 0.75f, 2.5f, 2.5f, 33, 5, 2, 1};
  // Stored in slot 0, which the agents use because their zeroed parameters leave
  // obstacleAvoidanceType at 0.
  crowd->setObstacleAvoidanceParams(0, &avoid);
  dtQueryFilter filter;
  dtCrowdAgentParams p;
  // Fields not set below must be zero: besides the avoidance slot, this selects query filter 0 and
  // leaves the user data null.
  std::memset(&p, 0, sizeof(p));
  p.radius = 0.5f;
  p.height = 2;
  p.maxAcceleration = 8;
  p.maxSpeed = 3.5f;
  p.collisionQueryRange = 6;
  p.pathOptimizationRange = 15;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  std::vector<int> ids;
  for (const Vector3& s : agentStarts(count)) {
    // The second array holds half extents, so the search box reaches 2 m to each side of the
    // start.
    const float c[3] = {s.x, s.y, s.z}, e[3] = {2, 2, 2};
    float pos[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(c, e, &filter, &ref, pos);
    // A ref still at 0 means no polygon lay in the search box. That start is left out, so ids can
    // be shorter than count, and the loops below go by ids.
    if (ref) ids.push_back(crowd->addAgent(pos, &p));
  }
  // Far in the past, so the 0.25 s wait below is already over in the first frame and each agent
  // gets its first search at once.
  std::vector<double> lastSearch(ids.size(), -1e30);
  int frame = 0;
  double now = 0;
  auto one = [&] {
    const Vector3 t = targetAt(frame++);
    now += kFrame;
    const float c[3] = {t.x, t.y, t.z}, e[3] = {2, 4, 2};
    float goal[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(c, e, &filter, &ref, goal);
    // With no polygon near the target the agents keep their old goals, and the crowd is still
    // updated.
    if (ref) {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        dtCrowdAgent* ag = crowd->getEditableAgent(ids[i]);
        if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
            ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE) {
          // The long path search has not been queued yet, so replacing the end point is enough; a
          // new request would start the process over.
          ag->targetRef = ref;
          dtVcopy(ag->targetPos, goal);
        } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && now - lastSearch[i] < 2.0 &&
                   dtVdist(goal, ag->targetPos) <= 3.0f && ag->corridor.moveTargetPosition(goal, query, &filter) &&
                   dtVdist(ag->corridor.getTarget(), goal) < 0.01f) {
          // The slide worked: the last search is under 2 s old, the goal is within 3 m, and the
          // corridor's end landed within 1 cm of it. The target moves about 8 cm a frame. The test
          // order matters, because moveTargetPosition changes the corridor and should run only
          // after the cheap checks pass.
          ag->targetRef = ag->corridor.getLastPoly();
          dtVcopy(ag->targetPos, ag->corridor.getTarget());
        } else if (ag->targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH && now - lastSearch[i] >= 0.25) {
          // Reached when sliding failed, the path is 2 s old, or there is no valid target.
          // Searches for one agent stay at least 0.25 s apart: after one at 1.0 s, a slide failing
          // at 1.1 s leads to a new request at about 1.25 s. An agent whose search is already
          // running is left alone.
          crowd->requestMoveTarget(ids[i], ref, goal);
          lastSearch[i] = now;
        }
      }
    }
    crowd->update(kFrame, nullptr);
    float sum = 0;
    // Reads each agent's position back, and the sum keeps the compiler from dropping those reads.
    for (int id : ids) sum += crowd->getAgent(id)->npos[0];
    benchmark::DoNotOptimize(sum);
  };
  for (int i = 0; i < kWarmupFrames; ++i) one();
  for (auto _ : state) one();
  state.counters["onMesh"] = static_cast<double>(ids.size());
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(query);
}

void EngineMeshBuild(benchmark::State& state) {
  BenchEngine bench;
  NavigationWorld& nav = bench.scene().system<NavigationWorld>();
  // Each iteration is a complete rebuild; the count reported afterwards is that of the last mesh
  // and can be set against RawMeshBuild's.
  for (auto _ : state) benchmark::DoNotOptimize(nav.rebuild());
  state.counters["polygons"] = nav.polygonCount();
}

// Recast's pipeline by hand on the same triangles, as the engine's builder runs it.
void RawMeshBuild(benchmark::State& state) {
  std::vector<float> verts;
  std::vector<int> tris;
  // The ground has to go in first: groundTris and groundVerts are then the length of a prefix,
  // which the walkable marking and the bounds below rely on.
  for (const auto& b : layout().geometry.ground) nav::appendUpwardFaces(b, verts, tris);
  const int groundTris = static_cast<int>(tris.size() / 3);
  const int groundVerts = static_cast<int>(verts.size() / 3);
  for (const auto& b : layout().geometry.obstacles) nav::appendAllFaces(b, verts, tris);
  const int nv = static_cast<int>(verts.size() / 3), nt = static_cast<int>(tris.size() / 3);
  int polygons = 0;
  for (auto _ : state) {
    rcContext ctx(false);
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    // Recast takes most lengths in cells: height 2 / 0.2 = 10, climb 0.4 / 0.2 = 2 and radius 0.5
    // / 0.5 = 1. The edge limit of 24 cells is 12 m, and a region of 8 cells covers 2 square
    // metres. The detail sampling values are in metres.
    cfg.cs = 0.5f;
    cfg.ch = 0.2f;
    cfg.walkableSlopeAngle = 45;
    cfg.walkableHeight = 10;
    cfg.walkableClimb = 2;
    cfg.walkableRadius = 1;
    cfg.maxEdgeLen = 24;
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8;
    cfg.mergeRegionArea = 80;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 3;
    cfg.detailSampleMaxError = 0.2f;
    // Bounds come from the ground alone, then grow in height so that boxes up to 5 m tall fit
    // inside. The floor's 400 m at 0.5 m a cell make a grid of 800 x 800.
    rcCalcBounds(verts.data(), groundVerts, cfg.bmin, cfg.bmax);
    cfg.bmax[1] += 5 + 2;
    cfg.bmin[1] -= 2;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    rcHeightfield* hf = rcAllocHeightfield();
    rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), RC_NULL_AREA);
    // Only the ground's triangles are offered for marking. The boxes' triangles keep RC_NULL_AREA,
    // so their flat tops are rasterized as solid but not as walkable.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), groundTris, areas.data());
    rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb);
    // The order counts: this filter can make spans walkable again, and the next two then take away
    // ledges and places without headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
    rcFreeHeightField(hf);
    for (const auto& b : layout().geometry.obstacles) {
      // The bottom is lowered by 0.4 so that the floor surface under the box falls inside the
      // marked volume. A box 3 m high, centred at y = 1.5, is marked from -0.4 to 3.
      const float lo[3] = {b.center.x - b.halfExtents.x, b.center.y - b.halfExtents.y - 0.4f,
                           b.center.z - b.halfExtents.z};
      const float hi[3] = {b.center.x + b.halfExtents.x, b.center.y + b.halfExtents.y, b.center.z + b.halfExtents.z};
      rcMarkBoxArea(&ctx, lo, hi, RC_NULL_AREA, *chf);
    }
    // Done after the boxes are marked, so the one-cell margin, an agent's radius of 0.5 m, is
    // taken off around them as well as along the floor's edge.
    rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
    // rcBuildRegions grows its regions from this distance field, so it must exist first.
    rcBuildDistanceField(&ctx, *chf);
    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    rcContourSet* cset = rcAllocContourSet();
    rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    // rcBuildPolyMesh leaves the flags at 0, and a default dtQueryFilter passes over polygons that
    // have no flag set.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;
    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants metres here, not cells: 2 where cfg has 10.
    params.walkableHeight = 2;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    dtCreateNavMeshData(&params, &data, &size);
    dtNavMesh* mesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the data block to the mesh, so dtFreeNavMesh releases it and it must
    // not be freed separately. The block is a copy, independent of pmesh and dmesh.
    mesh->init(data, size, DT_TILE_FREE_DATA);
    polygons = pmesh->npolys;
    // Freed inside the loop, so each iteration starts from nothing and its time includes the
    // release.
    dtFreeNavMesh(mesh);
    rcFreePolyMeshDetail(dmesh);
    rcFreePolyMesh(pmesh);
    rcFreeContourSet(cset);
    rcFreeCompactHeightfield(chf);
  }
  state.counters["polygons"] = polygons;
}

}  // namespace

BENCHMARK(EngineCrowdChase)->Arg(0)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineFieldChase)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineFarDestination)->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawCrowdChase)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineMeshBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RawMeshBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
