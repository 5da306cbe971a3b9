#pragma once
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace tri {

class Object;

// Shared between an object and every handle to it; the object clears it when it is removed, so
// handles read null afterwards without owning anything.
struct Anchor {
  Object* target = nullptr;
};

// Base of everything a handle can point at: game objects and components.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Made on first use: an object no handle ever points at costs no anchor.
  const std::shared_ptr<Anchor>& anchor() const;
  // Called by the scene just before the object is freed: every handle reads null from here on.
  void detachHandles();

 protected:
  // For an object brought back from a scene's pool of removed copies: handles made before its
  // removal keep reading null. Its old anchor is taken up again only when no handle holds it.
  void reviveHandles();

 private:
  friend class Scene;
  mutable std::shared_ptr<Anchor> anchor_;
};

// Thrown when a null or dangling reference is dereferenced. The engine loop catches it per
// callback and logs one error line naming the component and its object; the game goes on.
class MissingReferenceError : public std::runtime_error {
 public:
  explicit MissingReferenceError(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] void throwMissingReference(const std::type_info& type);
[[noreturn]] void throwMissingReference(const std::string& what);
std::string readableTypeName(const std::type_info& type);

// Untyped weak reference; the typed Handle<T> below is what components hold.
class HandleBase {
 public:
  HandleBase() = default;
  explicit HandleBase(Object* o) : anchor_(o ? o->anchor() : nullptr) {}
  Object* rawObject() const { return anchor_ ? anchor_->target : nullptr; }
  explicit operator bool() const { return rawObject() != nullptr; }
  void reset() { anchor_.reset(); }
  // Points this handle at `o` (which must be of the handle's type; the loader checks).
  void rebind(Object* o) { anchor_ = o ? o->anchor() : nullptr; }

 protected:
  std::shared_ptr<Anchor> anchor_;
};

// Weak handle to a game object or component. Reads null once the target is removed;
// dereferencing a null handle throws MissingReferenceError.
template <class T>
class Handle : public HandleBase {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : HandleBase(p) {}
  Handle(T& r) : HandleBase(&r) {}
  template <class U>
  requires std::is_base_of_v<T, U> Handle(const Handle<U>& other) : HandleBase(other.get()) {}

  T* get() const { return static_cast<T*>(rawObject()); }
  T& operator*() const { return deref(); }
  T* operator->() const { return &deref(); }
  T& deref() const {
    T* p = get();
    if (!p) throwMissingReference(typeid(T));
    return *p;
  }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
};

// Non-owning checked pointer for results of lookups (getComponent, findObject, ...): may be
// null; dereferencing null throws MissingReferenceError instead of crashing.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  Ptr(T* p) : p_(p) {}
  template <class U>
  requires std::is_base_of_v<T, U> Ptr(Ptr<U> o) : p_(o.get()) {}
  T* get() const { return p_; }
  T* operator->() const { return &deref(); }
  T& operator*() const { return deref(); }
  T& deref() const {
    if (!p_) throwMissingReference(typeid(T));
    return *p_;
  }
  explicit operator bool() const { return p_ != nullptr; }
  operator T*() const { return p_; }
  operator Handle<T>() const { return Handle<T>(p_); }
  bool operator==(const Ptr& o) const = default;
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace tri
