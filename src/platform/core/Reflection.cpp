/*
 * Holds one process-wide table of component types and answers questions from it by scene name, by
 * C++ type and along the chain of bases. Each entry points to its base, so a lookup for fields,
 * operations or checks is a walk over base_ that ends at Component. Entries are made once through
 * create, which needs the base to be there already. invokeOperation is the path from a name and an
 * argument to a real call on a component.
 */
#include "platform/core/Reflection.h"

#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace tri {

// A deque, because both maps, base_ links and callers keep pointers to its elements, and appending
// to a deque does not move what is already there.
struct TypeRegistry::State {
  std::deque<TypeInfo> types;
  std::unordered_map<std::string, TypeInfo*> byName;
  std::unordered_map<std::type_index, TypeInfo*> byType;
};

// Compares addresses, which works because a type has a single TypeInfo. A type counts as its own
// kind.
bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    if (t == &other) return true;
  return false;
}

// The most derived type is searched first, so a field declared again under the same name hides the
// one in the base.
const FieldInfo* TypeInfo::field(std::string_view name) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    for (const auto& f : t->fields_)
      if (f.name == name) return &f;
  return nullptr;
}

const CallInfo* TypeInfo::call(std::string_view name) const {
  for (const TypeInfo* t = this; t; t = t->base_)
    for (const auto& c : t->calls_)
      if (c.name == name) return &c;
  return nullptr;
}

// The cached pointers aim into the fields_ vectors, so the first call has to come after this type
// and its bases are fully described; a field added later would be missed and could move the
// others.
const std::vector<const FieldInfo*>& TypeInfo::allFields() const {
  if (allFieldsReady_) return allFields_;
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base_) chain.push_back(t);
  allFields_.clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& f : (*it)->fields_) allFields_.push_back(&f);
  allFieldsReady_ = true;
  return allFields_;
}

std::vector<const CallInfo*> TypeInfo::allCalls() const {
  std::vector<const CallInfo*> out;
  for (const TypeInfo* t = this; t; t = t->base_)
    for (const auto& c : t->calls_) out.push_back(&c);
  return out;
}

// Base checks run before derived ones and the first failure ends the run, so error describes that
// one problem.
bool TypeInfo::validate(Component& c, std::string& error) const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base_) chain.push_back(t);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& v : (*it)->validators_)
      if (!v(c, error)) return false;
  return true;
}

// The three roots every other type hangs from exist before anything registers.
TypeRegistry::State& TypeRegistry::state() {
  // Built on first use and not deleted, so TypeInfo pointers stay valid until the process ends,
  // static destructors included.
  static State* r = [] {
    auto* reg = new State();
    auto root = [&](const char* name, std::type_index type, TypeInfo* base, bool behaviour) -> TypeInfo* {
      reg->types.emplace_back();
      TypeInfo* t = &reg->types.back();
      t->name_ = name;
      t->cppType_ = type;
      t->base_ = base;
      t->isBehaviour_ = behaviour;
      reg->byName[name] = t;
      reg->byType.emplace(type, t);
      return t;
    };
    TypeInfo* component = root("Component", typeid(Component), nullptr, false);
    root("Behaviour", typeid(Behaviour), component, true);
    root("Transform", typeid(Transform), component, false);
    return reg;
  }();
  return *r;
}

// Both checks throw before anything is added, so a refused registration leaves the table as it
// was.
TypeInfo& TypeRegistry::create(std::string name, std::type_index type, std::type_index base) {
  State& r = state();
  auto b = r.byType.find(base);
  if (b == r.byType.end()) throw ReflectionError("register " + name + ": its base type is not registered");
  if (r.byName.count(name)) throw ReflectionError("register " + name + ": another type has that name");
  r.types.emplace_back();
  TypeInfo& t = r.types.back();
  t.name_ = std::move(name);
  t.cppType_ = type;
  t.base_ = b->second;
  r.byName[t.name_] = &t;
  r.byType.emplace(type, &t);
  return t;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
  State& r = state();
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) {
  State& r = state();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
  std::vector<const TypeInfo*> out;
  for (const auto& t : state().types) out.push_back(&t);
  return out;
}

bool invokeOperation(Component& c, std::string_view name, const CallArg& arg, std::string* error) {
  const CallInfo* call = c.typeInfo().call(name);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!call)
    return fail(c.typeInfo().name() + " on '" + c.gameObject().path() + "' has no operation '" + std::string(name) +
                "'");
  CallArg a = arg;
  if (call->arg != a.kind) {
    // The one conversion allowed: an int 3 given to a float operation arrives as 3.0f. A float for
    // an int operation is refused.
    if (call->arg == ArgKind::Float && a.kind == ArgKind::Int) {
      a = CallArg::ofFloat(static_cast<float>(a.i));
    } else {
      // Indexed by ArgKind, so the order must follow that enum.
      static const char* kinds[] = {"no argument", "a bool", "an int", "a float"};
      return fail("operation '" + std::string(name) + "' of " + c.typeInfo().name() + " takes " +
                  kinds[static_cast<int>(call->arg)] + ", not " + kinds[static_cast<int>(a.kind)]);
    }
  }
  call->fn(c, a);
  return true;
}

}  // namespace tri
