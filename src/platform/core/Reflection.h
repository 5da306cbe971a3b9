#pragma once
// One registration per component type: its scene name, fields and callable operations. The scene
// loader, instantiate, delayed calls, buttons and animation events all read this table.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "Component.h"
#include "Math.h"
#include "Object.h"

namespace tri {

class TemplateAsset;

// Reference to a template (assets/templates/NAME.json), the source of Scene::instantiate.
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::shared_ptr<const TemplateAsset> t) : asset_(std::move(t)) {}
  const TemplateAsset* get() const { return asset_.get(); }
  const std::shared_ptr<const TemplateAsset>& shared() const { return asset_; }
  explicit operator bool() const { return asset_ != nullptr; }
  bool operator==(const TemplateRef&) const = default;

 private:
  std::shared_ptr<const TemplateAsset> asset_;
};

enum class FieldKind { Bool, Int, Float, String, Vec3, Color, Enum, Object, Component, Template, Asset, List };
enum class ArgKind { None, Bool, Int, Float };

// An argument of an operation called by name (buttons, input scripts, animation events).
struct CallArg {
  ArgKind kind = ArgKind::None;
  bool b = false;
  int i = 0;
  float f = 0;
  static CallArg none() { return {}; }
  static CallArg ofBool(bool v) { return {ArgKind::Bool, v, 0, 0}; }
  static CallArg ofInt(int v) { return {ArgKind::Int, false, v, 0}; }
  static CallArg ofFloat(float v) { return {ArgKind::Float, false, 0, v}; }
};

// Type-erased access to one value of a field's element type.
struct ElementOps {
  FieldKind kind = FieldKind::Int;
  std::type_index refType = typeid(void);                      // Component: the component type; Asset: the asset type
  std::function<bool(const Object*)> accepts;                  // Object/Component: target of the right type?
  std::function<HandleBase*(void*)> handle;                    // Object/Component
  std::function<void(void*, std::shared_ptr<void>)> setAsset;  // Asset
  std::function<void(void*, int)> setEnum;                     // Enum
  std::vector<std::pair<std::string, int>> enumValues;         // Enum: names accepted in scene files
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;  // List for vectors; elements then described by `element`
  ElementOps element;
  std::function<void*(Component&)> address;
  std::function<void(void* dst, const void* src)> copy;  // whole field value
  // Lists only.
  std::function<std::size_t(const void*)> listSize;
  std::function<void(void*, std::size_t)> listResize;
  std::function<void*(void*, std::size_t)> listAt;
};

struct CallInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const CallArg&)> fn;
};

class TypeInfo {
 public:
  const std::string& name() const { return name_; }
  const TypeInfo* base() const { return base_; }
  std::type_index cppType() const { return cppType_; }
  bool isA(const TypeInfo& other) const;
  bool isBehaviour() const { return isBehaviour_; }
  bool instantiable() const { return static_cast<bool>(factory_); }
  std::unique_ptr<Component> create() const { return factory_(); }
  // Puts a component of this type back into the state create() gives, in its own storage (no new
  // allocation for the component itself): its destructor, then its constructor, run in place.
  // The scene does this to a removed copy it keeps for the next copy of the same template.
  bool reusable() const { return static_cast<bool>(remake_); }
  void remake(Component& c) const { remake_(c); }
  // Searches this type, then its bases.
  const FieldInfo* field(std::string_view name) const;
  const CallInfo* call(std::string_view name) const;
  // Base fields first, in declaration order (gathered once, on first use).
  const std::vector<const FieldInfo*>& allFields() const;
  std::vector<const CallInfo*> allCalls() const;
  // Runs the load-time checks of this type and its bases (e.g. a button's wiring); false with
  // `error` set (naming the field) when the component cannot work in its scene.
  bool validate(Component& c, std::string& error) const;

  bool hasUpdate = false, hasFixedUpdate = false, hasLateUpdate = false;

 private:
  friend class TypeRegistry;
  template <class T>
  friend class Describe;
  std::string name_;
  const TypeInfo* base_ = nullptr;
  std::type_index cppType_ = typeid(void);
  bool isBehaviour_ = false;
  std::function<std::unique_ptr<Component>()> factory_;
  void (*remake_)(Component&) = nullptr;
  std::vector<FieldInfo> fields_;
  mutable std::vector<const FieldInfo*> allFields_;
  mutable bool allFieldsReady_ = false;
  std::vector<CallInfo> calls_;
  std::vector<std::function<bool(Component&, std::string&)>> validators_;
};

class ReflectionError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

namespace reflect_detail {
template <class M>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
  using Element = E;
};
template <class M>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};
template <class M>
struct IsShared : std::false_type {};
template <class A>
struct IsShared<std::shared_ptr<A>> : std::true_type {
  using Target = A;
};

template <class M>
ElementOps elementOps() {
  ElementOps ops;
  if constexpr (std::is_same_v<M, bool>) {
    ops.kind = FieldKind::Bool;
  } else if constexpr (std::is_same_v<M, int>) {
    ops.kind = FieldKind::Int;
  } else if constexpr (std::is_same_v<M, float>) {
    ops.kind = FieldKind::Float;
  } else if constexpr (std::is_same_v<M, std::string>) {
    ops.kind = FieldKind::String;
  } else if constexpr (std::is_same_v<M, Vector3>) {
    ops.kind = FieldKind::Vec3;
  } else if constexpr (std::is_same_v<M, Color>) {
    ops.kind = FieldKind::Color;
  } else if constexpr (std::is_enum_v<M>) {
    ops.kind = FieldKind::Enum;
    ops.setEnum = [](void* p, int v) { *static_cast<M*>(p) = static_cast<M>(v); };
  } else if constexpr (std::is_same_v<M, TemplateRef>) {
    ops.kind = FieldKind::Template;
  } else if constexpr (IsHandle<M>::value) {
    using T = typename IsHandle<M>::Target;
    ops.kind = std::is_same_v<T, GameObject> ? FieldKind::Object : FieldKind::Component;
    ops.refType = typeid(T);
    ops.accepts = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    ops.handle = [](void* p) -> HandleBase* { return static_cast<HandleBase*>(static_cast<M*>(p)); };
  } else if constexpr (IsShared<M>::value) {
    using A = typename IsShared<M>::Target;
    ops.kind = FieldKind::Asset;
    ops.refType = typeid(A);
    ops.setAsset = [](void* p, std::shared_ptr<void> a) { *static_cast<M*>(p) = std::static_pointer_cast<A>(a); };
  } else {
    static_assert(sizeof(M) == 0, "this field type cannot be reflected");
  }
  return ops;
}
}  // namespace reflect_detail

// Handed to T::describe(Describe<T>&) once, when T is registered.
template <class T>
class Describe {
 public:
  explicit Describe(TypeInfo& type) : type_(type) {}

  template <class C, class M>
  requires std::is_base_of_v<C, T> Describe& field(const char* name, M C::*member) {
    FieldInfo f;
    f.name = name;
    f.address = [member](Component& c) -> void* { return &(static_cast<C&>(c).*member); };
    f.copy = [](void* dst, const void* src) { *static_cast<M*>(dst) = *static_cast<const M*>(src); };
    if constexpr (reflect_detail::IsVector<M>::value) {
      using E = typename reflect_detail::IsVector<M>::Element;
      f.kind = FieldKind::List;
      f.element = reflect_detail::elementOps<E>();
      f.listSize = [](const void* v) { return static_cast<const M*>(v)->size(); };
      f.listResize = [](void* v, std::size_t n) { static_cast<M*>(v)->resize(n); };
      f.listAt = [](void* v, std::size_t i) -> void* { return &(*static_cast<M*>(v))[i]; };
    } else {
      f.element = reflect_detail::elementOps<M>();
      f.kind = f.element.kind;
    }
    type_.fields_.push_back(std::move(f));
    return *this;
  }

  // An enum field whose scene values are the given names (plain integers are accepted too).
  template <class C, class E>
  requires std::is_base_of_v<C, T> && std::is_enum_v<E> Describe& field(
      const char* name, E C::*member, std::initializer_list<std::pair<const char*, E>> names) {
    field(name, member);
    for (const auto& [n, v] : names) type_.fields_.back().element.enumValues.emplace_back(n, static_cast<int>(v));
    return *this;
  }

  // A check the scene loader runs on every instance after the scene is built and before any
  // callback: return false and describe the problem (naming the field) to refuse the scene.
  template <class C>
  requires std::is_base_of_v<C, T> Describe& validate(bool (C::*fn)(std::string& error)) {
    type_.validators_.push_back([fn](Component& c, std::string& e) { return (static_cast<C&>(c).*fn)(e); });
    return *this;
  }

  template <class C>
  requires std::is_base_of_v<C, T> Describe& call(const char* name, void (C::*fn)()) {
    return add(name, ArgKind::None, [fn](Component& c, const CallArg&) { (static_cast<C&>(c).*fn)(); });
  }
  template <class C>
  requires std::is_base_of_v<C, T> Describe& call(const char* name, void (C::*fn)(bool)) {
    return add(name, ArgKind::Bool, [fn](Component& c, const CallArg& a) { (static_cast<C&>(c).*fn)(a.b); });
  }
  template <class C>
  requires std::is_base_of_v<C, T> Describe& call(const char* name, void (C::*fn)(int)) {
    return add(name, ArgKind::Int, [fn](Component& c, const CallArg& a) { (static_cast<C&>(c).*fn)(a.i); });
  }
  template <class C>
  requires std::is_base_of_v<C, T> Describe& call(const char* name, void (C::*fn)(float)) {
    return add(name, ArgKind::Float, [fn](Component& c, const CallArg& a) { (static_cast<C&>(c).*fn)(a.f); });
  }

 private:
  Describe& add(const char* name, ArgKind kind, std::function<void(Component&, const CallArg&)> fn) {
    type_.calls_.push_back(CallInfo{name, kind, std::move(fn)});
    return *this;
  }
  TypeInfo& type_;
};

class TypeRegistry {
 public:
  // Registers T under `name` (its class name) with its reflected base; Base must be registered
  // first (Component and Behaviour always are). Registering the same type twice is a no-op.
  template <class T, class Base>
  static const TypeInfo& add(std::string name) {
    static_assert(std::is_base_of_v<Base, T> && std::is_base_of_v<Component, Base>);
    if (const TypeInfo* existing = find(std::type_index(typeid(T)))) return *existing;
    TypeInfo& t = create(std::move(name), typeid(T), typeid(Base));
    t.isBehaviour_ = std::is_base_of_v<Behaviour, T>;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
    {
      t.factory_ = [] { return std::unique_ptr<Component>(new T()); };
      // Only for T itself: a subclass registered apart has a remake of its own.
      t.remake_ = [](Component& c) {
        T& x = static_cast<T&>(c);
        std::destroy_at(&x);
        std::construct_at(&x);
      };
    }
    if constexpr (std::is_base_of_v<Behaviour, T>) {
      t.hasUpdate = t.base_->hasUpdate || !std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
      t.hasFixedUpdate = t.base_->hasFixedUpdate || !std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>;
      t.hasLateUpdate = t.base_->hasLateUpdate || !std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
    }
    if constexpr (requires(Describe<T> & d) { T::describe(d); }) {
      Describe<T> d(t);
      T::describe(d);
    }
    return t;
  }
  static const TypeInfo* find(std::string_view name);
  static const TypeInfo* find(std::type_index type);
  static std::vector<const TypeInfo*> all();

 private:
  struct State;
  static State& state();
  static TypeInfo& create(std::string name, std::type_index type, std::type_index base);
};

// The registered type of T; throws ReflectionError when T was never registered.
template <class T>
const TypeInfo& typeOf() {
  if (const TypeInfo* t = TypeRegistry::find(std::type_index(typeid(T)))) return *t;
  throw ReflectionError("type " + readableTypeName(typeid(T)) + " is not registered");
}

// Calls operation `name` on `c` with `arg`; false with `error` set when the type has no such
// operation or the argument does not fit (an int argument is accepted for a float operation).
bool invokeOperation(Component& c, std::string_view name, const CallArg& arg, std::string* error);

}  // namespace tri
