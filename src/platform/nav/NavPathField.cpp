// Shared path planning toward a destination: one Dijkstra search over the mesh's polygons from
// the destination's polygon gives every polygon its distance to it and the neighbour one step
// nearer, so any number of agents heading there read their way off one table instead of each
// searching. Distances run between polygon centres, so they are estimates of the walked length;
// the agents' short funnel over the next polygons (NavWalkers.cpp) turns them into straight legs.
// A field depends on the mesh and its root polygon only, so it stays valid while the mesh does;
// the few most recently used ones are kept. Assumes the single-tile mesh the builder makes.
#include <algorithm>
#include <functional>

#include "platform/nav/NavInternal.h"

namespace tri {

using namespace nav_detail;

int NavigationWorld::Impl::polyIndex(dtPolyRef ref) const {
  // One tile: a reference of this mesh is its base with the polygon's number in the low bits, so
  // anything else (another salt, another tile, no polygon) gives a number past the last polygon.
  const dtPolyRef poly = ref ^ polyBase;
  if (!ref || !polyBase || poly >= polyCentres.size() / 3) return -1;
  return static_cast<int>(poly);
}

void NavigationWorld::Impl::preparePolygons() {
  fields.clear();
  polyCentres.clear();
  polyLevel.clear();
  polyEdges.clear();
  polyEdgeFirst.clear();
  polyBase = 0;
  if (!mesh) return;
  const dtNavMesh* m = mesh.get();
  const dtMeshTile* tile = m->getTile(0);
  if (!tile || !tile->header) return;
  polyBase = m->getPolyRefBase(tile);
  polyCentres.resize(static_cast<std::size_t>(tile->header->polyCount) * 3, 0.0f);
  for (int i = 0; i < tile->header->polyCount; ++i) {
    const dtPoly& p = tile->polys[i];
    float* c = &polyCentres[static_cast<std::size_t>(i) * 3];
    for (int k = 0; k < p.vertCount; ++k)
      for (int axis = 0; axis < 3; ++axis) c[axis] += tile->verts[p.verts[k] * 3 + axis];
    for (int axis = 0; axis < 3; ++axis) c[axis] /= std::max<int>(1, p.vertCount);
  }
  // Each ground polygon's edges seen from above as inward unit normals and offsets, moved a
  // millimetre inward: a point clear of every one lies inside (polygons are convex), and a point
  // within a millimetre of an edge counts as outside, so a move that may cross it takes the full
  // slide.
  polyEdges.clear();
  polyEdgeFirst.assign(static_cast<std::size_t>(tile->header->polyCount) + 1, 0);
  for (int i = 0; i < tile->header->polyCount; ++i) {
    polyEdgeFirst[static_cast<std::size_t>(i)] = static_cast<int>(polyEdges.size() / 3);
    const dtPoly& p = tile->polys[i];
    if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3) continue;
    float area = 0;  // twice the signed area seen from above: tells the winding
    for (int k = 0, j = p.vertCount - 1; k < p.vertCount; j = k++) {
      const float* a = &tile->verts[p.verts[j] * 3];
      const float* b = &tile->verts[p.verts[k] * 3];
      area += a[0] * b[2] - b[0] * a[2];
    }
    if (std::abs(area) < 1e-6f) continue;
    const float turn = area > 0 ? 1.0f : -1.0f;
    bool sound = true;
    const std::size_t first = polyEdges.size();
    for (int k = 0, j = p.vertCount - 1; k < p.vertCount; j = k++) {
      const float* a = &tile->verts[p.verts[j] * 3];
      const float* b = &tile->verts[p.verts[k] * 3];
      const float ex = b[0] - a[0], ez = b[2] - a[2], len = std::sqrt(ex * ex + ez * ez);
      if (len < 1e-6f) {
        sound = false;
        break;
      }
      // Inward is to the left of each edge for one winding and to the right for the other.
      const float nx = -ez / len * turn, nz = ex / len * turn;
      polyEdges.insert(polyEdges.end(), {nx, nz, nx * a[0] + nz * a[2] + 1e-3f});
    }
    if (!sound) polyEdges.resize(first);
  }
  polyEdgeFirst.back() = static_cast<int>(polyEdges.size() / 3);

  // Per polygon, its height when the whole polygon (detail included) is level: a walker there
  // needs no lookup in the detail triangles. (A slope's detail heights come from the voxels, in
  // steps of the cell height, so sloped polygons keep the lookup.)
  polyLevel.assign(static_cast<std::size_t>(tile->header->polyCount), std::numeric_limits<float>::quiet_NaN());
  for (int i = 0; i < tile->header->polyCount; ++i) {
    const dtPoly& p = tile->polys[i];
    if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount == 0 || !tile->detailMeshes) continue;
    const float y = tile->verts[p.verts[0] * 3 + 1];
    bool level = true;
    for (int k = 1; k < p.vertCount && level; ++k) level = std::abs(tile->verts[p.verts[k] * 3 + 1] - y) <= 1e-4f;
    const dtPolyDetail& d = tile->detailMeshes[i];
    for (unsigned k = 0; k < d.vertCount && level; ++k)
      level = std::abs(tile->detailVerts[(d.vertBase + k) * 3 + 1] - y) <= 1e-4f;
    if (level) polyLevel[static_cast<std::size_t>(i)] = y;
  }
}

// Puts `pos` (a point on polygon `ref`) at the polygon's surface height.
void NavigationWorld::Impl::settle(dtPolyRef ref, float* pos) const {
  const int i = polyIndex(ref);
  if (i >= 0 && i < static_cast<int>(polyLevel.size()) && !std::isnan(polyLevel[static_cast<std::size_t>(i)])) {
    pos[1] = polyLevel[static_cast<std::size_t>(i)];
    return;
  }
  float h = 0;
  if (dtStatusSucceed(query->getPolyHeight(ref, pos, &h))) pos[1] = h;
}

bool NavigationWorld::Impl::insidePolygon(dtPolyRef ref, const float* p) const {
  const int i = polyIndex(ref);
  if (i < 0) return false;
  const int last = polyEdgeFirst[static_cast<std::size_t>(i) + 1];
  for (int e = polyEdgeFirst[static_cast<std::size_t>(i)]; e < last; ++e) {
    const float* edge = &polyEdges[static_cast<std::size_t>(e) * 3];
    if (edge[0] * p[0] + edge[1] * p[2] <= edge[2]) return false;
  }
  return last > polyEdgeFirst[static_cast<std::size_t>(i)];
}

const NavigationWorld::Impl::PathField* NavigationWorld::Impl::fieldFor(dtPolyRef root) {
  const int rootIndex = polyIndex(root);
  if (rootIndex < 0) return nullptr;
  ++fieldClock;
  for (PathField& f : fields)
    if (f.root == root) {
      f.lastUsed = fieldClock;
      return &f;
    }
  const std::size_t n = polyCentres.size() / 3;
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh.get())->getTile(0);
  if (fields.empty()) {
    // Every slot and the search's heap at once, on the first walker's first plan: a target that
    // goes on into new polygons then costs searches but no allocation. A search pushes at most
    // once per link it follows.
    fields.resize(kMaxFields);
    for (PathField& slot : fields) {
      slot.cost.assign(n, kInf);
      slot.next.assign(n, -1);
    }
    heap.reserve(static_cast<std::size_t>(tile->header->maxLinkCount) + 1);
  }
  PathField* f = &*std::min_element(fields.begin(), fields.end(),
                                    [](const PathField& a, const PathField& b) { return a.lastUsed < b.lastUsed; });
  f->root = root;
  f->lastUsed = fieldClock;
  f->cost.assign(n, kInf);
  f->next.assign(n, -1);
  using Entry = std::pair<float, int>;
  heap.clear();
  f->cost[static_cast<std::size_t>(rootIndex)] = 0;
  heap.emplace_back(0.0f, rootIndex);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<Entry>());
    const auto [d, i] = heap.back();
    heap.pop_back();
    if (d > f->cost[static_cast<std::size_t>(i)]) continue;
    const float* ci = &polyCentres[static_cast<std::size_t>(i) * 3];
    for (unsigned int k = tile->polys[i].firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
      const dtPolyRef nref = tile->links[k].ref;
      const int j = polyIndex(nref);
      if (j < 0) continue;
      // The default filter's test, spelled out: the library's own is out of line in this build.
      const unsigned short flags = tile->polys[j].flags;
      if (!(flags & filter.getIncludeFlags()) || (flags & filter.getExcludeFlags())) continue;
      const float nd = d + distance3(ci, &polyCentres[static_cast<std::size_t>(j) * 3]);
      if (nd < f->cost[static_cast<std::size_t>(j)]) {
        f->cost[static_cast<std::size_t>(j)] = nd;
        f->next[static_cast<std::size_t>(j)] = i;
        heap.emplace_back(nd, j);
        std::push_heap(heap.begin(), heap.end(), std::greater<Entry>());
      }
    }
  }
  return f;
}

}  // namespace tri
