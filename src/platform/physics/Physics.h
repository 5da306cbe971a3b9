#pragma once
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Math.h"

namespace tri {

class Collider;
class Rigidbody;
class GameObject;
class Scene;

// Layers are the game objects' numbers 0-31; settings.json names them ("physics.layers") and
// lists the pairs that never collide ("physics.ignoreCollisions"; the game's bullets on 2, "Ignore
// Raycast", pass through each other). Queries below are fastest when their mask leaves out every
// layer a rigid body is on (they then see the static colliders only) or at least layer 2.
// Every layer but 2 ("Ignore Raycast").
inline constexpr int kDefaultRaycastLayers = ~(1 << 2);
inline constexpr int kAllLayers = ~0;

// Whether a query reports trigger colliders: as the setting "physics.queriesHitTriggers" of
// assets/settings.json says (default false), never, or always.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vector3 point{0, 0, 0};   // world position where the ray meets the surface
  Vector3 normal{0, 1, 0};  // surface normal there, unit length, facing the ray's origin side
  float distance = 0;       // metres from the ray's origin along its direction
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's attached body; null for static colliders
  // The hit object: the rigid body's object, else the collider's own.
  GameObject& object() const;
};

struct ContactPoint {
  Vector3 point{0, 0, 0};   // world position of the contact
  Vector3 normal{0, 1, 0};  // unit, pointing from the other collider toward the receiver
};

// What OnCollisionEnter receives. Pointers are valid during the callback only.
struct Collision {
  Collider* collider = nullptr;       // the other collider
  Rigidbody* rigidbody = nullptr;     // the other collider's body (null when static)
  ContactPoint contact;               // the deepest point of the first touch
  Vector3 relativeVelocity{0, 0, 0};  // other's velocity minus the receiver's, before the touch
  // The other side's hit object (its rigid body's object, else its collider's).
  GameObject& gameObject() const;
};

// Queries of the current scene's physics world (Engine::current().scene()). With no scene or no
// collider in it they find nothing.
class Physics {
 public:
  // Closest hit along the ray from `origin` in `direction` (any length > 0) within `maxDistance`
  // metres, on the layers in `layerMask`. Colliders the origin lies inside are never hit; a zero or
  // non-finite direction or a distance <= 0 hits nothing. An object moved onto a skipped layer is
  // skipped at once; one moved off it is found from the next physics step on.
  static std::optional<RaycastHit> raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           int layerMask = kDefaultRaycastLayers,
                                           QueryTriggers triggers = QueryTriggers::UseGlobal);
  // The closest hit raycast would find if the world held no rigid body but those of `butThese`:
  // on the static world, on colliders without a Rigidbody that are moved by hand, and on those
  // bodies (see raycastBodies). With a mask that leaves out layer 2 it never walks the crowd of
  // bodies, whatever their number.
  static std::optional<RaycastHit> raycastWithoutBodies(const Vector3& origin, const Vector3& direction,
                                                        float maxDistance, int layerMask = kDefaultRaycastLayers,
                                                        QueryTriggers triggers = QueryTriggers::UseGlobal,
                                                        std::span<Rigidbody* const> butThese = {});
  // The closest hit raycast would find if the world held only these bodies (their solid colliders
  // and triggers, skipped or kept as raycast keeps them), for a few tests each: the same hit, to
  // the last bit of its distance, that raycast reports when the hit is on one of them. So a caller
  // that wants to know whether a ray's first hit is one thing rather than another can ask each
  // part apart. Null entries, and bodies not enabled in the current scene, are skipped.
  static std::optional<RaycastHit> raycastBodies(std::span<Rigidbody* const> bodies, const Vector3& origin,
                                                 const Vector3& direction, float maxDistance,
                                                 int layerMask = kDefaultRaycastLayers,
                                                 QueryTriggers triggers = QueryTriggers::UseGlobal);
  // The hit raycastBodies(bodies, ...) reports, when nothing that raycastWithoutBodies(..., butThese)
  // would meet on the same ray lies nearer than that hit's distance times (1 + slack) plus slack
  // metres; else none. One walk for a caller that asks, ray after ray, whether the first hit is
  // surely one of a few bodies rather than the world or one of `butThese` (the slack leaves a near
  // tie undecided).
  static std::optional<RaycastHit> raycastBodiesUnblocked(std::span<Rigidbody* const> bodies,
                                                          std::span<Rigidbody* const> butThese, const Vector3& origin,
                                                          const Vector3& direction, float maxDistance, float slack,
                                                          int layerMask = kDefaultRaycastLayers,
                                                          QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Whether a ray from `origin` no longer than `reach` on `layerMask` could hit `body` now: false
  // when none of its colliders is on a layer of the mask (or, if the query leaves triggers out,
  // none is solid), or each of them holds the origin (a ray never hits those) or lies farther
  // away; so a caller that casts many rays from one spot against a list of bodies can drop these
  // from it once.
  static bool raycastCanHit(const Rigidbody& body, const Vector3& origin, float reach,
                            int layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Every hit along the ray, nearest first, under the same rules.
  static std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask = kDefaultRaycastLayers,
                                            QueryTriggers triggers = QueryTriggers::UseGlobal);
  // The colliders whose shapes overlap a sphere of `radius` metres (triggers as above).
  static std::vector<Collider*> overlapSphere(const Vector3& centre, float radius, int layerMask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::UseGlobal);
  // World gravity in m/s²: (0, -9.81, 0).
  static Vector3 gravity();
};

}  // namespace tri
