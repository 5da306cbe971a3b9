// Which pairs of objects Bullet looks at: its group and mask test (statics never pair with
// statics, static triggers never with static solids), then the layer matrix of settings.json, then
// one rule of our own: two solids of which neither is dynamic (static or kinematic on both sides)
// never pair, since no contact between them pushes anything or sends an event (collision events
// need a dynamic side). The test runs when two bounding boxes first overlap; a pair found stays
// until they part, so a layer change takes effect for new pairs. A compound body pairs by the layer
// of its own object.
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri::physics_detail {

namespace {

bool stillSolid(const btCollisionObject* o) {
  return o->isStaticOrKinematicObject() && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
      !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
    return false;
  if (matrix && !matrix->collide(layerOfGroup(a->m_collisionFilterGroup), layerOfGroup(b->m_collisionFilterGroup)))
    return false;
  return !(stillSolid(static_cast<const btCollisionObject*>(a->m_clientObject)) &&
           stillSolid(static_cast<const btCollisionObject*>(b->m_clientObject)));
}

LayerMatrix readLayerMatrix(const Settings& settings) {
  LayerMatrix m;
  const std::vector<std::string> names = settings.getStringList("physics.layers");
  nlohmann::json pairs = nlohmann::json::parse(settings.getJson("physics.ignoreCollisions"), nullptr, false);
  if (!pairs.is_array()) {
    if (settings.has("physics.ignoreCollisions"))
      Debug::logWarning(
          "physics: settings.json: 'physics.ignoreCollisions' is not a list of layer pairs; every layer "
          "collides with every layer");
    return m;
  }
  auto layerOf = [&](const nlohmann::json& v) -> int {
    if (v.is_number_integer()) {
      const auto n = v.get<long long>();
      return n >= 0 && n < 32 ? static_cast<int>(n) : -1;
    }
    if (v.is_string())
      for (std::size_t i = 0; i < names.size() && i < 32; ++i)
        if (!names[i].empty() && names[i] == v.get<std::string>()) return static_cast<int>(i);
    return -1;
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const nlohmann::json& p = pairs[i];
    const int a = p.is_array() && p.size() == 2 ? layerOf(p[0]) : -1;
    const int b = p.is_array() && p.size() == 2 ? layerOf(p[1]) : -1;
    if (a < 0 || b < 0) {
      Debug::logWarning("physics: settings.json: 'physics.ignoreCollisions' entry " + std::to_string(i) + " (" +
                        printable(p.dump()) +
                        ") is not a pair of layer names from 'physics.layers' or numbers 0-31; it is skipped");
      continue;
    }
    m.rows[a] &= ~(1u << b);
    m.rows[b] &= ~(1u << a);
  }
  return m;
}

}  // namespace tri::physics_detail
