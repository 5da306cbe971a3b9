// Contact generation for a sphere against a box, in closed form. Bullet sends this pair to its
// general convex test (GJK, EPA when the cores overlap), which is a few thousand instructions a
// pair and a step; bullets against the ground and the scenery are most of the world's pairs. The
// geometry is the one Bullet's test sees: the sphere is its centre grown by its radius, the box its
// inner box (half extents less the margin) grown by the margin, so edges and corners are rounded
// by the margin exactly as there. Outside the inner box the closest point is the clamped centre;
// inside it the shallowest face is the way out. The contact goes into a persistent manifold that
// is refreshed, not cleared, as Bullet's convex test does, so warm starting and the points kept are
// the same. Sphere-box closest-point queries (contact tests) keep Bullet's own algorithm.
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

#include <cmath>

#include "platform/physics/PhysicsInternal.h"

namespace tri::physics_detail {

namespace {

class SphereBoxAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  // `sphereFirst`: the pair's first object is the sphere (else the box).
  SphereBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                     const btCollisionObjectWrapper* b, bool sphereFirst)
      : btActivatingCollisionAlgorithm(ci, a, b), sphereFirst_(sphereFirst) {
    manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
  }
  ~SphereBoxAlgorithm() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    out->setPersistentManifold(manifold_);
    const btCollisionObjectWrapper* sphereWrap = sphereFirst_ ? a : b;
    const btCollisionObjectWrapper* boxWrap = sphereFirst_ ? b : a;
    const auto* sphere = static_cast<const btSphereShape*>(sphereWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    const btTransform& boxPose = boxWrap->getWorldTransform();
    const btVector3 centre = sphereWrap->getWorldTransform().getOrigin();
    const btVector3 local = boxPose.invXform(centre);
    const btVector3 core = box->getHalfExtentsWithoutMargin();
    const btScalar margin = box->getMargin(), radius = sphere->getRadius();

    btVector3 nearest(btClamped(local[0], -core[0], core[0]), btClamped(local[1], -core[1], core[1]),
                      btClamped(local[2], -core[2], core[2]));
    btVector3 normal;  // box frame, from the box toward the sphere
    btScalar coreDistance;
    const btVector3 away = local - nearest;
    const btScalar away2 = away.length2();
    if (away2 > SIMD_EPSILON * SIMD_EPSILON) {
      coreDistance = std::sqrt(away2);
      normal = away / coreDistance;
    } else {
      // The centre is inside the inner box: out through the nearest face.
      int axis = 0;
      btScalar depth = core[0] - std::abs(local[0]);
      for (int i = 1; i < 3; ++i)
        if (core[i] - std::abs(local[i]) < depth) {
          depth = core[i] - std::abs(local[i]);
          axis = i;
        }
      normal = btVector3(0, 0, 0);
      normal[axis] = local[axis] < 0 ? -1 : 1;
      nearest = local;
      nearest[axis] = normal[axis] * core[axis];
      coreDistance = -depth;
    }
    const btScalar distance = coreDistance - margin - radius;
    const btScalar threshold = manifold_->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold;
    if (distance < threshold) {
      const btVector3 worldNormal = boxPose.getBasis() * normal;
      // Bullet's convention: the normal on the second object, pointing toward the first, and the
      // point on the second object's surface.
      if (sphereFirst_)
        out->addContactPoint(worldNormal, boxPose(nearest) + worldNormal * margin, distance);
      else
        out->addContactPoint(-worldNormal, centre - worldNormal * radius, distance);
    }
    out->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifoldArray) override {
    if (manifold_) manifoldArray.push_back(manifold_);
  }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    explicit CreateFunc(bool sphereFirst) : sphereFirst(sphereFirst) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
      void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereBoxAlgorithm));
      return new (mem) SphereBoxAlgorithm(ci, a, b, sphereFirst);
    }
    bool sphereFirst;
  };

 private:
  btPersistentManifold* manifold_ = nullptr;
  bool sphereFirst_;
};

}  // namespace

void registerContactAlgorithms(btCollisionDispatcher& dispatcher) {
  // Stateless and shared by every world; they outlive any dispatcher that points at them.
  static SphereBoxAlgorithm::CreateFunc sphereBox(true), boxSphere(false);
  dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
}

}  // namespace tri::physics_detail
