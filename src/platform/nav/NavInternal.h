#pragma once
// Private to the navigation sources: the Detour side of one scene's navigation. No component
// includes this header.
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavigationWorld.h"

namespace tri {

namespace nav_detail {

inline constexpr float kInf = std::numeric_limits<float>::infinity();
// How far (metres) an agent may stand from the mesh and still be put on it.
inline constexpr float kPlaceReach = 2.0f;
// An outside move of the object shorter than this (metres) slides the agent; a longer one places it anew.
inline constexpr float kNudgeReach = 1.0f;
// A moving destination within this many metres of the last one slides the path's end along the
// mesh instead of searching the whole path again.
inline constexpr float kRetargetReach = 3.0f;
// The slid path is searched again from scratch at least this often (seconds of game time), and a
// destination that cannot be slid is searched at most this often.
inline constexpr double kReplanPeriod = 2.0;
inline constexpr double kMinReplanInterval = 0.25;
// Crowd agents farther than this (metres, straight line) from their destination, and standing ones, steer without
// sampling velocities around their neighbours: they still keep apart (separation and the crowd's
// push-apart of touching agents), but the costly look-ahead is spent where groups converge.
inline constexpr float kAvoidanceReach = 20.0f;
// A crowd of more agents than this ("navigation.everyFrameCrowd") steps each agent every other frame,
// half of them on one frame and half on the next, each over both frames' time; in the frame between,
// an agent goes on along the velocity the crowd gave it.
// Steering at 30 steps a second looks the same in a horde and halves its cost; the missions' groups
// stay far below it and step every frame. In such a crowd the agents beyond kAvoidanceReach (and
// standing ones) step every fourth frame, in a second update of their own time.
inline constexpr int kEveryFrameCrowd = 64;
// How far (in agent radii) an agent looks for the neighbours it keeps apart from.
inline constexpr float kNeighbourRange = 8.0f;
// Agents that do not sample look for neighbours only this far (metres) past touching the largest one.
inline constexpr float kTouchMargin = 0.5f;
inline constexpr int kCornerBuffer = 64;
inline constexpr int kQueryNodes = 2048;
// Agents without avoidance: how many polygons of the shared field a plan looks ahead, how near a
// waypoint counts as reached (metres) and how many shared fields are kept.
inline constexpr int kWalkAhead = 16;
inline constexpr int kWalkPathMax = 256;
inline constexpr float kWaypointReach = 0.5f;
// Plans that may wait (the destination moved a little, the agent still has a waypoint worth
// walking to): at most this many a frame, and none waits longer than this many frames.
inline constexpr int kSoftPlansPerFrame = 32;
inline constexpr int kSoftPlanWait = 8;
inline constexpr std::size_t kMaxFields = 8;

inline float sanitized(float v, float fallback, float min) { return std::isfinite(v) && v >= min ? v : fallback; }

inline float distance3(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace nav_detail

struct NavigationWorld::Impl {
  explicit Impl(Scene& s) : scene(s) {}
  ~Impl() { release(); }

  Scene& scene;
  nav::BuildSettings settings;
  nav::NavMeshPtr mesh;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  int crowdCapacity = 0;
  int everyFrameCrowd = nav_detail::kEveryFrameCrowd;
  float crowdHeldDt[2] = {0, 0};  // per half of a large crowd (slot parity): time since it stepped
  int crowdParity = 0;             // the half that stepped last
  bool crowdSplit = false;         // the last step was of one half
  // The half of a large crowd that waits during the update, with its own place.
  struct Waiting {
    NavMeshAgent* agent;
    float pos[3];
  };
  std::vector<Waiting> waiting;
  // Per crowd slot: the time since the agent last stepped, the turn of its half it last stepped
  // on, and which update it joins this frame (0: it waits).
  std::vector<float> slotHeld;
  std::vector<std::uint32_t> slotTick;
  std::vector<unsigned char> slotCall;
  std::uint32_t halfTicks[2] = {0, 0};
  float crowdRadius = 0;
  dtQueryFilter filter;
  std::string error;
  int polygons = 0;
  Vector3 boundsMin{0}, boundsMax{0};
  bool triedLazyBuild = false;
  bool fromCache = false;
  bool tornDown = false;
  bool timing = false;
  double timedSeconds = 0;
  std::vector<NavMeshAgent*> agents;

  // Destinations resolved to the mesh this frame: agents chasing the same point share one search.
  struct Target {
    std::uint64_t stamp = 0;
    Vector3 key{0};
    dtPolyRef ref = 0;
    float point[3] = {0, 0, 0};
  };
  std::vector<Target> targets;
  Target spill;
  std::uint64_t stamp = 0;
  float corners[nav_detail::kCornerBuffer * 3];
  unsigned char cornerFlags[nav_detail::kCornerBuffer];
  dtPolyRef cornerPolys[nav_detail::kCornerBuffer];

  // The shared distance fields over the mesh's polygons (NavPathField.cpp): one per destination
  // polygon, from which every agent without avoidance heading there reads its way.
  struct PathField {
    dtPolyRef root = 0;
    std::vector<float> cost;  // metres from each polygon's centre to the root's, along polygons
    std::vector<int> next;    // the neighbour one step nearer the root; -1 at the root or unreached
    std::uint64_t lastUsed = 0;
  };
  std::vector<PathField> fields;
  std::vector<float> polyCentres;  // x, y, z per polygon of the (single) tile
  // Per polygon, its height when the whole polygon (detail included) is level, else NaN: a walker on
  // level ground needs no height lookup.
  std::vector<float> polyLevel;
  std::vector<float> polyEdges;     // per ground polygon's edge: inward normal x, z and offset
  std::vector<int> polyEdgeFirst;   // per polygon, its first edge in polyEdges; one more at the end
  void settle(dtPolyRef ref, float* pos) const;
  // Whether `p` lies inside polygon `ref` seen from above, clear of its edges.
  bool insidePolygon(dtPolyRef ref, const float* p) const;
  dtPolyRef polyBase = 0;
  std::vector<std::pair<float, int>> heap;  // kept between searches so a search does not allocate
  std::uint64_t fieldClock = 0;
  int polyIndex(dtPolyRef ref) const;
  void preparePolygons();
  const PathField* fieldFor(dtPolyRef root);

  // Agents without avoidance (NavWalkers.cpp): each follows the shared field with a short funnel.
  struct Walker {
    NavMeshAgent* agent = nullptr;
    dtPolyRef ref = 0;
    float pos[3] = {0, 0, 0};
    float vel[3] = {0, 0, 0};
    float corner[3] = {0, 0, 0};  // the waypoint it steers to
    bool hasCorner = false;
    bool cornerIsEnd = false;   // the waypoint is where the path ends
    float restAfterCorner = 0;  // metres of path beyond the waypoint
    // The plan's polygons, from the one it was made on to the last it looked at; `along` is the
    // one the agent stands on. An agent that leaves them plans again.
    dtPolyRef path[nav_detail::kWalkAhead] = {};
    int pathCount = 0;
    int along = 0;
    bool viaField = false;     // read off the shared field (else searched for this agent alone)
    bool reachesDest = false;  // the plan's polygons end in the destination's: its end is the destination
    int tail = -1;             // polygon index of the plan's last polygon, when it falls short of the destination
    // The path beyond the waypoint: `legs` metres over the corners after it to `legFrom`, then
    // straight to the plan's end (the destination, or the last polygon's centre and the field's
    // distance from there).
    float legs = 0;
    float legFrom[3] = {0, 0, 0};
    float plannedFor[3] = {0, 0, 0};  // the destination the plan was made for
    float holdReach = 0;              // how far that may move and leave the waypoint where it is
    enum class Due : unsigned char { None, Soon, Now };
    Due due = Due::None;
    int waited = 0;  // frames a plan that may wait has waited
    dtPolyRef destRef = 0;
    float dest[3] = {0, 0, 0};
  };
  std::vector<Walker> walkers;
  std::vector<int> freeWalkers;
  dtPolyRef walkPath[nav_detail::kWalkPathMax];
  float straight[3 * 3];
  unsigned char straightFlags[3];
  dtPolyRef straightRefs[3];
  int addWalker(NavMeshAgent& a, dtPolyRef ref, const float* pos);
  void removeWalker(NavMeshAgent& a);
  bool nudgeWalker(NavMeshAgent& a);
  void retarget(Walker& w, dtPolyRef ref, const float* point);
  bool planHolds(Walker& w, dtPolyRef ref, const float* point);
  void planWalker(Walker& w);
  bool slide(Walker& w, const float* to, bool& heldBack);
  void stepWalkers(float dt);
  float walkerRemaining(const NavMeshAgent& a) const;

  // The mesh and the crowd (NavigationWorld.cpp).
  void release();
  bool buildNow(bool useCache = true);
  nav::BuildResult buildOrLoad(const nav::Geometry& g, bool useCache);

  // What the mesh is built from (NavGeometry.cpp).
  nav::Geometry gather() const;

  // The crowd and its frame (NavCrowd.cpp).
  dtCrowdAgentParams paramsFor(NavMeshAgent& a, float maxSpeed) const;
  float wantedSpeed(const NavMeshAgent& a) const { return nav_detail::sanitized(a.speed, 0.0f, 0.0f); }
  bool ensureCrowd(int needed, float radius);
  bool addToCrowd(NavMeshAgent& a, const float* pos);
  void pushParams(NavMeshAgent& a, float maxSpeed);
  void step(float dt);
  void stepCrowd(float dt, double now);
  // One update of a large crowd's agents that join update `call`, over `stepDt`.
  void updatePart(unsigned char call, float stepDt, float frameDt, int half);

  // Each agent's place, destination, speed and pose (NavSteering.cpp).
  bool nearest(const Vector3& p, const Vector3& halfExtents, dtPolyRef& ref, float* out) const;
  bool placeAt(NavMeshAgent& a, const Vector3& p);
  bool nudge(NavMeshAgent& a);
  void place(NavMeshAgent& a);
  void writePose(NavMeshAgent& a, const Vector3& p, const Quaternion& q);
  const Target* resolve(const Vector3& p);
  void applyDestination(NavMeshAgent& a, double now);
  float remaining(const NavMeshAgent& a);
  float steeringSpeed(NavMeshAgent& a);
  void refinePartialEnd(NavMeshAgent& a);
  void turnAndWrite(NavMeshAgent& a, float dt);
  // Puts the agent at `pos` with `vel`, turning its object toward the velocity.
  void applyMotion(NavMeshAgent& a, const Vector3& pos, const Vector3& vel, float dt);
};

}  // namespace tri
