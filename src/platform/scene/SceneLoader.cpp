// The loader of scene and template files, in four passes over one file: read it strictly
// (JsonReader), describe every object, component and field with its value converted (ValueReader),
// resolve the references by path once the whole file is described, then build the objects, bind
// the references and run each component's own load-time checks. Nothing is built until the whole
// file has been read and described, so a refused file leaves no half-built scene behind; the first
// problem stops the load with one error naming the file, the object and the field.
#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"
#include "platform/scene/JsonReader.h"
#include "platform/scene/LoaderInternal.h"
#include "platform/scene/ValueReader.h"

namespace tri {

namespace loader {

// The ranges are compared by hand, so the locale has no say. With '.', '/' and '\' left out, a
// name that passes cannot step out of the folder its caller puts it in: "Level_1" passes, "../x"
// and "" do not.
bool isValidFileStem(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string printable(std::string_view text) { return tri::printable(text, kMaxQuotedText); }

bool readAssetText(const Assets& assets, const std::string& relative, std::string& text, std::string& error) {
  // Nothing is read before resolve has accepted the path; when it refuses, its own message is what
  // the caller gets.
  auto file = assets.resolve(relative, &error);
  if (!file) return false;
  // With an error_code, exists does not throw. A check that itself fails yields false and is
  // reported as a file that does not exist.
  std::error_code ec;
  if (!std::filesystem::exists(*file, ec)) {
    error = "the file assets/" + printable(relative) + " does not exist";
    return false;
  }
  if (!Assets::readFile(*file, kMaxFileBytes, text, error)) {
    // This matches the exact wording readFile uses, to put the path into the message. If that
    // wording changes, the error still comes through but without the path.
    if (error == "not a regular file") error = "assets/" + printable(relative) + " is not a regular file";
    return false;
  }
  return true;
}

// The file as described before anything is built: what each object, component and field holds.
struct FieldValue {
  const FieldInfo* field = nullptr;
  std::vector<Value> values;  // exactly one unless the field is a list
  std::string where;          // "object 'A/B': field 'f'"
};

// For components that come from a template only `type` is filled in, enough for references to find
// them; copyTree brings the values. The position in `comps` must equal the position in the built
// object's components(), because references and binding go by index.
struct CompDesc {
  const TypeInfo* type = nullptr;
  std::optional<bool> enabled;
  std::vector<FieldValue> fields;
};

// Describes one of three things: an object written in the file (neither `templ` nor `proto` set),
// the root of a template instance (`templ` set), or a node copied along with such a root (`proto`
// set). An empty optional means the file said nothing, so the created or copied object keeps its
// value. Children are held by unique_ptr, so the raw ObjDesc pointers in indexes and resolved
// references stay valid when a list grows.
struct ObjDesc {
  std::string name, path;
  std::optional<std::string> tag;
  std::optional<int> layer;
  std::optional<bool> active;
  std::optional<Vector3> position, rotation, scale;
  std::vector<CompDesc> comps;
  // Children copied from a template come first, then the ones the file adds.
  std::vector<std::unique_ptr<ObjDesc>> children;
  TemplateRef templ;                  // root of an embedded template instance
  const GameObject* proto = nullptr;  // a node below an instance root, copied with it
  // Null until build or link sets it; references read it only after every root has been built.
  GameObject* built = nullptr;
  std::unordered_map<std::string, ObjDesc*> childIndex;  // first child of each name, built on demand
  bool indexed = false;
};

}  // namespace loader

namespace {

using namespace loader;
using loader::printable;

// Fields of these kinds are skipped by build and set by bindReferences, since their target may be
// an object built later.
bool isRefKind(FieldKind k) { return k == FieldKind::Object || k == FieldKind::Component; }

std::string ordinal(std::size_t i) { return "#" + std::to_string(i + 1); }

// Serves one load: roots_, objectCount_ and the root index are never reset, so each file needs a
// new instance. A problem at any depth is thrown as LoadError and turned into a result in run.
class TreeLoader {
 public:
  TreeLoader(Assets& assets, loader::SourceKind kind, std::string label)
      : assets_(assets), kind_(kind), label_(std::move(label)) {}

  loader::TreeResult run(std::string_view text, std::string sceneName, int buildIndex, bool inert) {
    loader::TreeResult out;
    try {
      if (text.size() > loader::kMaxFileBytes) fail("the file is larger than 32 MiB");
      json doc;
      DomBuilder dom(doc);
      // `dom` and `doc` are locals of this try block, so dom_ may be used only while the file is
      // being described.
      dom_ = &dom;
      if (!json::sax_parse(text.begin(), text.end(), &dom, json::input_format_t::json, /*strict*/ true))
        fail(dom.error().empty() ? "invalid JSON" : dom.error());
      describeFile(doc);
      resolveAll();
      // The scene stays in this local pointer until the last step. If building, binding or
      // validating throws, it is destroyed on the way out and the caller never sees a partial
      // scene.
      auto scene = std::make_unique<Scene>(std::move(sceneName), buildIndex, inert);
      scene_ = scene.get();
      // These three loops cannot be merged. A reference may point to a later root, so all roots
      // are built before the first is bound, and a component's checks may look at its references,
      // so validation waits until all are bound.
      for (auto& r : roots_) build(*r, nullptr);
      for (auto& r : roots_) bindReferences(*r);
      for (auto& r : roots_) validateTree(*r->built);
      out.root = roots_.empty() ? nullptr : roots_.front()->built;
      out.scene = std::move(scene);
    } catch (const LoadError& e) {
      // The message from fail already starts with label_; the handler below has to add it for
      // other exceptions.
      out = {nullptr, nullptr, e.message};
    } catch (const std::exception& e) {
      out = {nullptr, nullptr, label_ + ": " + e.what()};
    }
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw LoadError{label_ + ": " + what}; }

  // Duplicates are recorded under the address of the parsed object, so `obj` must be the node
  // inside the document itself; a copy of it would not be found.
  void noDuplicates(const json& obj, const std::string& where) const {
    if (const std::string* k = dom_->duplicateIn(obj)) fail(where + ": key '" + printable(*k) + "' appears twice");
  }
  // Refuses at the first unknown key and lists the allowed ones. Keys are visited in sorted order,
  // not file order, so with "zoom" and "colour" both unknown, "colour" is the one reported.
  void onlyKeys(const json& obj, const std::string& where, std::initializer_list<std::string_view> keys) const {
    for (const auto& [k, v] : obj.items())
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) {
        std::string list;
        for (auto key : keys) list += (list.empty() ? "" : ", ") + std::string(key);
        fail(where + ": unknown key '" + printable(k) + "' (allowed: " + list + ")");
      }
  }

  // A template is a single object, so the whole document goes to describeObject as the only root.
  // A scene may have an empty "objects" list; roots_ then stays empty and run returns a null root
  // with a valid scene.
  void describeFile(const json& doc) {
    if (kind_ == loader::SourceKind::Template) {
      roots_.push_back(describeObject(doc, nullptr, 0, 1));
      return;
    }
    if (!doc.is_object()) fail("a scene file is { \"objects\": [ ... ] }, not " + jsonKind(doc));
    noDuplicates(doc, "top level");
    onlyKeys(doc, "top level", {"objects"});
    auto it = doc.find("objects");
    if (it == doc.end()) fail("missing \"objects\": the list of root objects");
    if (!it->is_array()) fail("\"objects\" must be a list of objects, not " + jsonKind(*it));
    for (std::size_t i = 0; i < it->size(); ++i) roots_.push_back(describeObject((*it)[i], nullptr, i, 1));
  }

  // Describes one object and, recursively, everything below it. The name is settled first, because
  // the path, the error prefix and the children's paths are made from it. `depth` is 1 for a root.
  std::unique_ptr<ObjDesc> describeObject(const json& j, ObjDesc* parent, std::size_t index, int depth) {
    // Until the name is known, errors can only give the position: the second root is "root object
    // #2", the third child of A/B is "object #3 under 'A/B'".
    std::string where0 =
        parent ? "object " + ordinal(index) + " under '" + parent->path + "'" : "root object " + ordinal(index);
    if (!j.is_object()) fail(where0 + ": must be an object { \"name\": ... }, not " + jsonKind(j));
    noDuplicates(j, where0);
    auto d = std::make_unique<ObjDesc>();
    const bool instance = j.contains("template");
    if (instance) {
      const json& t = j["template"];
      if (!t.is_string()) fail(where0 + ": \"template\" must be a template name, not " + jsonKind(t));
      std::string err;
      d->templ = assets_.loadTemplate(t.get_ref<const std::string&>(), &err);
      if (!d->templ) fail(where0 + ": " + err);
      // The template root's name is the default; a "name" key replaces it below, and reference
      // paths then have to use the new name.
      d->name = d->templ.get()->root().name();
    }
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string() || it->get_ref<const std::string&>().empty())
        fail(where0 + ": \"name\" must be a non-empty string, not " + jsonKind(*it));
      const std::string& n = it->get_ref<const std::string&>();
      if (n.find_first_of("/#") != std::string::npos)
        fail(where0 + ": the name '" + printable(n) + "' may not contain '/' or '#' (they separate reference paths)");
      d->name = n;
    } else if (!instance) {
      fail(where0 + ": missing \"name\"");
    }
    d->path = parent ? parent->path + "/" + d->name : d->name;
    const std::string where = "object '" + printable(d->path) + "'";
    // Checked before any child is visited, so it also bounds this recursion. Level 64 is accepted,
    // level 65 refused.
    if (depth > loader::kMaxHierarchyDepth)
      fail(where + ": the hierarchy is deeper than " + std::to_string(loader::kMaxHierarchyDepth) + " levels");
    if (++objectCount_ > loader::kMaxObjects)
      fail(where + ": the file holds more than " + std::to_string(loader::kMaxObjects) + " objects");

    // An instance takes its components from the template alone, so "components" is not among its
    // keys.
    if (instance)
      onlyKeys(j, where, {"template", "name", "tag", "layer", "active", "position", "rotation", "scale", "children"});
    else
      onlyKeys(j, where, {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"});

    if (auto it = j.find("tag"); it != j.end()) {
      if (!it->is_string() || it->get_ref<const std::string&>().empty())
        fail(where + ": \"tag\" must be a non-empty string, not " + jsonKind(*it));
      d->tag = it->get<std::string>();
    }
    if (auto it = j.find("layer"); it != j.end()) {
      // The range is tested on 64 bits, before narrowing to int: 4294967296 would otherwise wrap
      // to 0 and pass. Numbers written with a fraction, even 1.0, are not integers here and are
      // refused.
      if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 31)
        fail(where + ": \"layer\" must be an integer from 0 to 31, not " + jsonKind(*it));
      d->layer = it->get<int>();
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean()) fail(where + ": \"active\" must be true or false, not " + jsonKind(*it));
      d->active = it->get<bool>();
    }
    // Transform values beyond a million metres (or degrees) are a typo or an attack, never a level.
    for (auto [key, slot] : {std::pair{"position", &d->position}, {"rotation", &d->rotation}, {"scale", &d->scale}})
      if (auto it = j.find(key); it != j.end()) *slot = values_.vec3(*it, where + ": \"" + key + "\"", 1e6);

    if (instance) {
      const GameObject& root = d->templ.get()->root();
      // Types only, in the template's own order, so that an index found by resolve also fits the
      // copied object.
      for (const auto& c : root.components()) d->comps.push_back(CompDesc{&c->typeInfo(), {}, {}});
      for (Transform* child : root.transform().children())
        d->children.push_back(mirror(child->gameObject(), *d, depth + 1));
    } else if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) fail(where + ": \"components\" must be a list, not " + jsonKind(*it));
      for (std::size_t i = 0; i < it->size(); ++i) d->comps.push_back(describeComponent((*it)[i], where, i));
    }
    // Runs for instances too. The file's children follow the mirrored ones, so when both have a
    // child of the same name, a path finds the template's.
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) fail(where + ": \"children\" must be a list of objects, not " + jsonKind(*it));
      for (std::size_t i = 0; i < it->size(); ++i)
        d->children.push_back(describeObject((*it)[i], d.get(), i, depth + 1));
    }
    return d;
  }

  // Stands in for an object copied from a template, so references can find it before it exists.
  std::unique_ptr<ObjDesc> mirror(const GameObject& proto, ObjDesc& parent, int depth) {
    auto d = std::make_unique<ObjDesc>();
    d->name = proto.name();
    d->path = parent.path + "/" + d->name;
    // Marks a node that copyTree will create: build does not create it again and bindReferences
    // sets nothing on it.
    d->proto = &proto;
    if (depth > loader::kMaxHierarchyDepth)
      fail("object '" + printable(d->path) + "': the hierarchy is deeper than " +
           std::to_string(loader::kMaxHierarchyDepth) + " levels (counting the template's own)");
    // Copied objects share one count with the written ones. A file of 200 root instances of a
    // 1,000-object template reaches the limit exactly; one more object is refused.
    if (++objectCount_ > loader::kMaxObjects)
      fail("object '" + printable(d->path) + "': the file holds more than " + std::to_string(loader::kMaxObjects) +
           " objects (counting its templates)");
    for (const auto& c : proto.components()) d->comps.push_back(CompDesc{&c->typeInfo(), {}, {}});
    for (Transform* child : proto.transform().children())
      d->children.push_back(mirror(child->gameObject(), *d, depth + 1));
    return d;
  }

  // Looks up the type first, since it decides which keys are fields and how their values are
  // converted. Conversion happens here, so build only has to store the results; references keep
  // their path as text until resolveAll.
  CompDesc describeComponent(const json& j, const std::string& where, std::size_t index) {
    std::string cw = where + ": component " + ordinal(index);
    if (!j.is_object()) fail(cw + ": must be an object { \"type\": ... }, not " + jsonKind(j));
    noDuplicates(j, cw);
    auto it = j.find("type");
    if (it == j.end()) fail(cw + ": missing \"type\"");
    if (!it->is_string()) fail(cw + ": \"type\" must be a type name, not " + jsonKind(*it));
    const std::string& typeName = it->get_ref<const std::string&>();
    if (typeName == "Transform")
      fail(cw + ": every object has its Transform already; set \"position\", \"rotation\" and \"scale\" on the object");
    const TypeInfo* type = TypeRegistry::find(typeName);
    if (!type) fail(where + ": unknown component type '" + printable(typeName) + "'");
    if (!type->instantiable()) fail(where + ": component type '" + typeName + "' cannot be added to an object");
    CompDesc c;
    c.type = type;
    // "type" and "enabled" are taken out before the field lookup, so a field registered under
    // either name could not be set from a file.
    for (const auto& [key, value] : j.items()) {
      if (key == "type") continue;
      if (key == "enabled") {
        if (!type->isBehaviour())
          fail(where + ": component '" + typeName + "': \"enabled\" applies to behaviours only");
        if (!value.is_boolean()) fail(where + ": component '" + typeName + "': \"enabled\" must be true or false");
        c.enabled = value.get<bool>();
        continue;
      }
      std::string fw = where + ": field '" + printable(key) + "'";
      const FieldInfo* field = type->field(key);
      if (!field) {
        std::string names;
        for (const FieldInfo* f : type->allFields()) names += (names.empty() ? "" : ", ") + f->name;
        fail(fw + ": " + typeName + " has no such field" + (names.empty() ? "" : " (its fields: " + names + ")"));
      }
      FieldValue fv;
      fv.field = field;
      fv.where = fw;
      // A list yields one value per element, each with its own position in errors. An empty list
      // yields no values, and assign then resizes the field to zero.
      if (field->kind == FieldKind::List) {
        if (!value.is_array()) fail(fw + ": must be a list [ ... ], not " + jsonKind(value));
        for (std::size_t i = 0; i < value.size(); ++i)
          fv.values.push_back(values_.element(field->element, value[i], fw + " element " + ordinal(i)));
      } else {
        fv.values.push_back(values_.element(field->element, value, fw));
      }
      c.fields.push_back(std::move(fv));
    }
    return c;
  }

  // Serves both roots and children. The index is filled on the first lookup and not refreshed, so
  // `list` must be complete by then; that holds because resolveAll starts only after describeFile
  // has returned.
  ObjDesc* findChild(std::vector<std::unique_ptr<ObjDesc>>& list, std::unordered_map<std::string, ObjDesc*>& index,
                     bool& indexed, std::string_view name) {
    // Paths take the first object of each name, so only the first of each goes into the index.
    if (!indexed) {
      for (auto& c : list) index.emplace(c->name, c.get());
      indexed = true;
    }
    auto it = index.find(std::string(name));
    return it == index.end() ? nullptr : it->second;
  }

  // Walks one name per level: "A/B" finds root A, then its child B. Returns null as soon as a name
  // is not found.
  ObjDesc* findPath(std::string_view path) {
    ObjDesc* at = nullptr;
    std::size_t start = 0;
    while (true) {
      std::size_t slash = path.find('/', start);
      std::string_view seg =
          path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      // A null `at` means the first segment, looked up among the roots. It cannot mean a failed
      // lookup here, because the check below returns at once in that case.
      at = at ? findChild(at->children, at->childIndex, at->indexed, seg)
              : findChild(roots_, rootIndex_, rootsIndexed_, seg);
      if (!at || slash == std::string_view::npos) return at;
      start = slash + 1;
    }
  }

  // Runs once the whole file is described, so a reference may point forward to an object listed
  // later. It uses a list of its own instead of recursion and takes from the end, so the last root
  // comes first, and with several bad references the one reported need not be the first in the
  // file.
  void resolveAll() {
    std::vector<ObjDesc*> todo;
    for (auto& r : roots_) todo.push_back(r.get());
    while (!todo.empty()) {
      ObjDesc* d = todo.back();
      todo.pop_back();
      for (auto& c : d->comps)
        for (auto& fv : c.fields)
          if (isRefKind(fv.field->element.kind))
            for (std::size_t i = 0; i < fv.values.size(); ++i)
              resolve(fv, fv.values[i],
                      fv.field->kind == FieldKind::List ? fv.where + " element " + ordinal(i) : fv.where);
      for (auto& ch : d->children) todo.push_back(ch.get());
    }
  }

  // Turns the path and optional type name of a reference into `target` and `targetComp`: an index
  // into the target's components, or -1 for its Transform. A null reference keeps no target and
  // later binds to null.
  void resolve(const FieldValue& fv, Value& v, const std::string& w) {
    if (v.isNull) return;
    const ElementOps& ops = fv.field->element;
    v.target = findPath(v.refPath);
    std::string shown = printable(v.refPath);
    if (!v.target) fail(w + " refers to '" + shown + "' which does not exist");
    if (ops.kind == FieldKind::Object) return;

    // Null when the field's type is not registered. The file must then name a type after '#', and
    // the isA test is skipped, leaving the accepts check in set to judge the built component.
    const TypeInfo* wanted = TypeRegistry::find(ops.refType);
    const TypeInfo& transformType = typeOf<Transform>();
    const TypeInfo* named = nullptr;
    if (!v.refType.empty()) {
      named = TypeRegistry::find(v.refType);
      if (!named) fail(w + ": '" + shown + "#" + printable(v.refType) + "' names an unknown component type");
      if (wanted && !named->isA(*wanted))
        fail(w + ": needs a " + wanted->name() + ", and '" + shown + "#" + named->name() + "' is not one");
    } else {
      if (!wanted) fail(w + ": name the component of '" + shown + "' as '" + shown + "#Type'");
      named = wanted;
    }
    if (named == &transformType) {
      v.targetComp = -1;
      return;
    }
    // Takes the first component that is of the named type or derived from it: with matches at 1
    // and 3, targetComp is 1.
    for (std::size_t k = 0; k < v.target->comps.size(); ++k)
      if (v.target->comps[k].type->isA(*named)) {
        v.targetComp = static_cast<int>(k);
        return;
      }
    // A field of a base type (Component) falls back to the Transform every object has.
    if (transformType.isA(*named)) {
      v.targetComp = -1;
      return;
    }
    fail(w + " refers to '" + shown + "' which has no " + named->name() + " component");
  }

  // Creates the object and its children but leaves reference fields unset. The values given in the
  // file are applied after the template has been copied, so they replace the template root's.
  void build(ObjDesc& d, Transform* parent) {
    GameObject* go;
    if (d.templ) {
      go = &scene_->copyTree(d.templ.get()->root(), parent);
      // Must come before the file's own children are added, while the copy has only the template's
      // children to pair up.
      link(d, *go);
      if (go->name() != d.name) go->setName(d.name);
    } else {
      go = &scene_->createObject(d.name, parent);
      d.built = go;
      for (auto& cd : d.comps) {
        Component& c = go->addComponent(*cd.type);
        // The cast relies on describeComponent, which accepts "enabled" only for behaviour types.
        if (cd.enabled) static_cast<Behaviour&>(c).setEnabled(*cd.enabled);
        for (auto& fv : cd.fields)
          if (!isRefKind(fv.field->element.kind)) assign(c, fv);
      }
    }
    if (d.tag) go->setTag(*d.tag);
    if (d.layer) go->setLayer(*d.layer);
    if (d.active) go->setActive(*d.active);
    Transform& t = go->transform();
    if (d.position) t.setLocalPosition(*d.position);
    if (d.rotation) t.setLocalRotation(math::euler(*d.rotation));
    if (d.scale) t.setLocalScale(*d.scale);
    // Mirrored children already exist through copyTree; building them here would create them
    // twice.
    for (auto& child : d.children)
      if (!child->proto) build(*child, &t);
  }

  // Pairs the descriptions of a template's objects with their fresh copies (same order).
  static void link(ObjDesc& d, GameObject& go) {
    d.built = &go;
    const auto& kids = go.transform().children();
    // Pairs by position: the first mirrored child gets the first copied one, and so on. Should the
    // copy have fewer children, the rest keep a null `built`, and a reference to one of them ends
    // in an error in set.
    std::size_t k = 0;
    for (auto& child : d.children)
      if (child->proto && k < kids.size()) link(*child, kids[k++]->gameObject());
  }

  // Called from build for plain fields and from bindReferences for references. `c` must be of the
  // type that fv.field belongs to, since the address is worked out from it.
  void assign(Component& c, const FieldValue& fv) {
    const FieldInfo& f = *fv.field;
    void* addr = f.address(c);
    if (f.kind != FieldKind::List) {
      set(c, f.element, addr, fv.values[0], fv.where);
      return;
    }
    // The list gets its final size before any element address is taken, as resizing may move the
    // elements.
    f.listResize(addr, fv.values.size());
    for (std::size_t i = 0; i < fv.values.size(); ++i)
      set(c, f.element, f.listAt(addr, i), fv.values[i], fv.where + " element " + ordinal(i));
  }

  // `p` carries no type, so ops.kind must match what is really stored there; a wrong kind would
  // write through the wrong type.
  void set(Component&, const ElementOps& ops, void* p, const Value& v, const std::string& w) {
    switch (ops.kind) {
      case FieldKind::Bool:
        *static_cast<bool*>(p) = v.b;
        break;
      case FieldKind::Int:
        *static_cast<int*>(p) = v.i;
        break;
      case FieldKind::Float:
        *static_cast<float*>(p) = v.f;
        break;
      case FieldKind::String:
        *static_cast<std::string*>(p) = v.s;
        break;
      case FieldKind::Vec3:
        *static_cast<Vector3*>(p) = v.v;
        break;
      case FieldKind::Color:
        *static_cast<Color*>(p) = v.c;
        break;
      case FieldKind::Enum:
        // The enum's own type is not known here and may not be the size of an int, so the field's
        // own setter does the store.
        ops.setEnum(p, v.i);
        break;
      case FieldKind::Template:
        *static_cast<TemplateRef*>(p) = v.templ;
        break;
      case FieldKind::Asset:
        ops.setAsset(p, v.asset);
        break;
      case FieldKind::Object:
      case FieldKind::Component: {
        // Stays null for a null reference, which skips the accepts check and still rebinds the
        // handle, clearing it.
        Object* target = nullptr;
        if (v.target) {
          GameObject* g = v.target->built;
          if (!g) fail(w + ": '" + printable(v.refPath) + "' was not built");  // a loader fault, never a crash
          if (ops.kind == FieldKind::Object)
            target = g;
          else if (v.targetComp < 0)
            target = &g->transform();
          else
            target = g->components()[static_cast<std::size_t>(v.targetComp)].get();
        }
        if (target && ops.accepts && !ops.accepts(target))
          fail(w + ": '" + printable(v.refPath) + "' is not of the type this field holds");
        ops.handle(p)->rebind(target);
        break;
      }
      // assign unpacks lists and calls set per element, so a field's outer List kind is not
      // handled here.
      case FieldKind::List:
        break;
    }
  }

  // Uses the index in `comps` as the index in components(), so it needs the order in which build
  // added them. An instance root has no described fields and passes through, but its children may
  // include objects from the file, so the walk goes on below it.
  void bindReferences(ObjDesc& d) {
    if (!d.proto)
      for (std::size_t k = 0; k < d.comps.size(); ++k)
        for (auto& fv : d.comps[k].fields)
          if (isRefKind(fv.field->element.kind)) assign(*d.built->components()[k], fv);
    for (auto& child : d.children) bindReferences(*child);
  }

  // Walks the built objects, not the descriptions, so components copied from templates are checked
  // again with the references and overrides of this file in place.
  void validateTree(GameObject& go) {
    for (const auto& c : go.components()) {
      std::string err;
      // A check may refuse without giving a reason; the message then falls back to a general one.
      if (!c->typeInfo().validate(*c, err))
        fail("object '" + printable(go.path()) + "': component '" + c->typeInfo().name() +
             "': " + (err.empty() ? std::string("refused by its checks") : err));
    }
    for (Transform* child : go.transform().children()) validateTree(child->gameObject());
  }

  Assets& assets_;
  loader::SourceKind kind_;
  std::string label_;
  // Initialised from assets_ and label_, so it has to stay declared after both.
  ValueReader values_{assets_, label_};
  const DomBuilder* dom_ = nullptr;
  std::vector<std::unique_ptr<ObjDesc>> roots_;
  std::unordered_map<std::string, ObjDesc*> rootIndex_;
  bool rootsIndexed_ = false;
  std::size_t objectCount_ = 0;
  // Does not own the scene; run holds it while build uses this pointer.
  Scene* scene_ = nullptr;
};

// "Level1.json" gives "Level1". The length must be above five, so a bare ".json" is kept whole
// instead of becoming an empty name. The comparison is case-sensitive.
std::string stemOf(std::string_view label) {
  std::string s(label);
  if (s.size() > 5 && s.compare(s.size() - 5, 5, ".json") == 0) s.resize(s.size() - 5);
  return s;
}

}  // namespace

namespace loader {
TreeResult buildFromText(Assets& assets, SourceKind kind, const std::string& label, std::string_view text,
                         std::string sceneName, int buildIndex, bool inert) {
  return TreeLoader(assets, kind, label).run(text, std::move(sceneName), buildIndex, inert);
}
}  // namespace loader

// The name is checked before it becomes part of a path. Failures come back in `error` with a null
// scene.
SceneLoadResult loadSceneFile(Assets& assets, std::string_view name, int buildIndex) {
  std::string n(name);
  if (!loader::isValidFileStem(n))
    return {nullptr,
            "scene: '" + loader::printable(n) + "' is not a valid scene name; use letters, digits, '_' and '-'"};
  std::string label = "scene: " + n + ".json";
  std::string text, error;
  // readAssetText reports without a prefix, so the label is added here; errors from buildFromText
  // already start with it.
  if (!loader::readAssetText(assets, "scenes/" + n + ".json", text, error)) return {nullptr, label + ": " + error};
  auto built = loader::buildFromText(assets, loader::SourceKind::Scene, label, text, n, buildIndex, false);
  return {std::move(built.scene), std::move(built.error)};
}

// `fileLabel` is never opened as a file: it only prefixes errors and, without ".json", names the
// scene. Unlike in loadSceneFile, it is not checked against the file name rules.
SceneLoadResult loadSceneText(Assets& assets, std::string_view fileLabel, std::string_view json, int buildIndex,
                              bool inert) {
  std::string label = "scene: " + loader::printable(fileLabel);
  auto built =
      loader::buildFromText(assets, loader::SourceKind::Scene, label, json, stemOf(fileLabel), buildIndex, inert);
  return {std::move(built.scene), std::move(built.error)};
}

}  // namespace tri
