/*
 * Stores each object's pose relative to its parent and derives the world matrix and rotation from
 * it on demand. The pose setters turn world input into local values and end in changed(), which
 * marks the subtree dirty and tells listeners; the next world read goes through refreshWorld(),
 * which rebuilds the cache from the nearest clean ancestor down. Parent and child links are raw
 * pointers that setParent() and detachFromParent() keep in step with each other and with the
 * version counters up the chain.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"

namespace tri {

Transform::Transform() = default;

Transform::~Transform() = default;

void Transform::refreshWorld() const {
  if (!worldDirty_) return;
  // translate * rotate * scale written out: the two products with mostly-zero matrices cost more than
  // the rest of the refresh, and add nothing but zeros to the same values.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  glm::mat4 local(glm::vec4(r[0] * localScale_.x, 0), glm::vec4(r[1] * localScale_.y, 0),
                  glm::vec4(r[2] * localScale_.z, 0), glm::vec4(localPosition_, 1));
  if (parent_) {
    // The parent must be current before its matrix is used; the recursion ends at the first clean
    // ancestor.
    parent_->refreshWorld();
    world_ = parent_->world_ * local;
    // Rotation is chained apart from the matrix, because scale would distort a rotation read back
    // from it. Normalizing keeps rounding from building up along the chain.
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  worldDirty_ = false;
}

void Transform::changed(TransformListener* except) {
  // Set before anyone is told, so a listener that asks for position() gets the new pose and not
  // the cached one.
  worldDirty_ = true;
  // The list is walked in place, so a listener must not add or remove listeners of this transform
  // from its callback.
  for (TransformListener* l : listeners_)
    if (l != except) l->transformChanged(*this);
  // A child already dirty has every descendant dirty too (a refresh cleans its ancestors first), so
  // where no one below listens there is nothing left to do: the enemies' parts are mostly in that state.
  for (Transform* c : children_)
    if (!c->worldDirty_ || c->listenedBelow_) c->changed(except);
}

void Transform::markListened(Transform* from) {
  // Stopping at the first marked transform is enough, since a mark implies that its ancestors are
  // marked too.
  for (Transform* t = from; t && !t->listenedBelow_; t = t->parent_) t->listenedBelow_ = true;
}

Vector3 Transform::position() const {
  refreshWorld();
  return Vector3(world_[3]);
}

Quaternion Transform::rotation() const {
  refreshWorld();
  return worldRotation_;
}

void Transform::setPosition(const Vector3& world) {
  // With a parent at x = 10 and scale 2, world x = 14 is stored as local x = 2.
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
  changed();
}

void Transform::setRotation(const Quaternion& world) {
  Quaternion q = glm::normalize(world);
  // World rotation is parent * local, so the parent's inverse goes on the left: under a parent
  // turned 90 degrees about y, a world turn of 120 becomes a local one of 30.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
  changed();
}

void Transform::setPositionAndRotation(const Vector3& world, const Quaternion& rotation) {
  setWorldPoseFrom(world, rotation, nullptr);
}

void Transform::setWorldPoseFrom(const Vector3& p, const Quaternion& q, TransformListener* except) {
  Quaternion n = glm::normalize(q);
  if (parent_) {
    localPosition_ = parent_->inverseTransformPoint(p);
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * n);
  } else {
    localPosition_ = p;
    localRotation_ = n;
  }
  // Both local values are in place by now, so no listener sees the new position with the old
  // rotation.
  changed(except);
}

void Transform::setLocalPosition(const Vector3& p) {
  localPosition_ = p;
  changed();
}

void Transform::setLocalRotation(const Quaternion& q) {
  localRotation_ = glm::normalize(q);
  changed();
}

void Transform::setLocalScale(const Vector3& s) {
  localScale_ = s;
  changed();
}

// Multiplies axis by axis and ignores rotation: under a parent scaled (2, 1, 1), an unscaled child
// turned 90 degrees about z reports (2, 1, 1), though its own y axis is the stretched one.
Vector3 Transform::worldScale() const {
  Vector3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

Vector3 Transform::eulerAngles() const { return math::eulerAngles(rotation()); }
void Transform::setEulerAngles(const Vector3& d) { setRotation(math::euler(d)); }
Vector3 Transform::localEulerAngles() const { return math::eulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(const Vector3& d) { setLocalRotation(math::euler(d)); }

Vector3 Transform::forward() const { return rotation() * Vector3(0, 0, 1); }
Vector3 Transform::right() const { return rotation() * Vector3(1, 0, 0); }
Vector3 Transform::up() const { return rotation() * Vector3(0, 1, 0); }

void Transform::translate(const Vector3& delta, Space space) {
  // Only the rotation is applied, so a step of 1 in Self space is one world unit even under a
  // scaled parent.
  Vector3 worldDelta = space == Space::Self ? rotation() * delta : delta;
  setPosition(position() + worldDelta);
}

void Transform::rotate(const Vector3& eulerDegrees, Space space) {
  Quaternion r = math::euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self)
    setLocalRotation(localRotation_ * r);
  else
    setRotation(r * rotation());
}

void Transform::rotate(const Vector3& axis, float degrees, Space space) {
  Quaternion r = math::angleAxis(degrees, axis);
  if (space == Space::Self)
    setLocalRotation(localRotation_ * r);
  else
    setRotation(r * rotation());
}

void Transform::rotateAround(const Vector3& point, const Vector3& axis, float degrees) {
  Quaternion r = math::angleAxis(degrees, axis);
  // The offset from the point is turned and added back: x = 3 turned 180 degrees about y around x
  // = 1 ends at x = -1.
  Vector3 p = point + r * (position() - point);
  setWorldPoseFrom(p, r * rotation(), nullptr);
}

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 dir = target - position();
  // Too short a direction has no usable heading, so the rotation is left alone.
  if (glm::length(dir) < 1e-7f) return;
  setRotation(math::lookRotation(dir, worldUp));
}

void Transform::lookAt(const Transform& target, const Vector3& worldUp) { lookAt(target.position(), worldUp); }

void Transform::hierarchyChanged() {
  for (Transform* t = this; t; t = t->parent_) ++t->hierarchyVersion_;
}

void Transform::detachFromParent() {
  if (!parent_) return;
  // Must run while parent_ is still set, as the old ancestors are the ones whose version has to
  // grow. Dirty marks and active state are left to the caller.
  parent_->hierarchyChanged();
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // The checks come before any change, so a throw leaves the tree as it was. A cycle would make
  // the loops that climb parent_ endless.
  if (newParent && (newParent == this || newParent->isChildOf(*this)))
    throw std::invalid_argument("setParent: '" + gameObject().path() + "' cannot become a child of its own descendant");
  if (newParent && &newParent->gameObject().scene() != &gameObject().scene())
    throw std::invalid_argument("setParent: parent is in another scene");
  // Pose, scale and active state depend on the old parent chain, so they are read before the link
  // is cut.
  Vector3 p = position();
  Quaternion q = rotation();
  Vector3 s = worldScale();
  bool wasActive = gameObject().activeInHierarchy();
  detachFromParent();
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(this);
    newParent->hierarchyChanged();
    if (listenedBelow_) markListened(newParent);
  }
  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->inverseTransformPoint(p);
      localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
      Vector3 ps = parent_->worldScale();
      // World scale 6 under a parent scale of 2 gives 3; on an axis where the parent's scale is 0,
      // the world value is kept instead of dividing by zero.
      localScale_ = Vector3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
    } else {
      localPosition_ = p;
      localRotation_ = q;
      localScale_ = s;
    }
  }
  // Needed even when the local values were kept, since under a new parent they give another world
  // pose.
  changed();
  GameObject& go = gameObject();
  bool nowActive = go.activeSelf() && (!parent_ || parent_->gameObject().activeInHierarchy());
  // Runs last, and only if the state flips, so whatever it sets off finds links and pose already
  // settled.
  if (nowActive != wasActive) go.setHierarchyActive(nowActive);
}

Transform& Transform::getChild(int index) const {
  if (index < 0 || index >= childCount())
    throwMissingReference("child " + std::to_string(index) + " of '" + gameObject().path() + "', which has " +
                          std::to_string(childCount()) + " children");
  return *children_[static_cast<std::size_t>(index)];
}

// Takes the first child of each name and does not backtrack: if two children are called "A" and
// only the second holds "B", "A/B" gives nullptr. An empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// False for the transform itself, which is why setParent() tests that case separately.
bool Transform::isChildOf(const Transform& ancestor) const {
  for (Transform* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

glm::mat4 Transform::localToWorldMatrix() const {
  refreshWorld();
  return world_;
}

// Inverted anew on each call, so keep the result when converting many points. The scale must be
// nonzero on every axis for an inverse to exist.
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::transformPoint(const Vector3& local) const {
  refreshWorld();
  return Vector3(world_ * glm::vec4(local, 1));
}

Vector3 Transform::inverseTransformPoint(const Vector3& world) const {
  return Vector3(worldToLocalMatrix() * glm::vec4(world, 1));
}

Vector3 Transform::transformDirection(const Vector3& local) const { return rotation() * local; }

Vector3 Transform::inverseTransformDirection(const Vector3& world) const { return glm::inverse(rotation()) * world; }

Vector3 Transform::transformVector(const Vector3& local) const {
  refreshWorld();
  // The 0 as fourth component drops the translation, which transformPoint() keeps with its 1.
  return Vector3(world_ * glm::vec4(local, 0));
}

Vector3 Transform::inverseTransformVector(const Vector3& world) const {
  return Vector3(worldToLocalMatrix() * glm::vec4(world, 0));
}

void Transform::addListener(TransformListener* l) {
  // Adding a listener twice has no effect, so it is told once per change.
  if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) return;
  listeners_.push_back(l);
  markListened(this);
}

void Transform::removeListener(TransformListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

}  // namespace tri
