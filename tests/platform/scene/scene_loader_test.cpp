/*
 * Feeds scene text to the loader and checks the scene or the error that comes out. The first tests
 * follow good input: fields of each kind, references resolved to objects, and callbacks held back
 * until the scene manager adopts the scene. The next ones run a table of broken scenes and demand
 * one line of error that says where the fault lies. The rest cover size, scene names, templates
 * copied or embedded with overrides, and failed loads that must leave the running scene alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderTestTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/scene/SceneLoader.h"
#include "platform/core/Template.h"

using namespace tri;
using tri::test::LoaderAll;
using tri::test::LoaderTarget;

namespace {

// Sits in the unnamed namespace, so it does not clash with the helper of the same name in the path
// mover tests when both are linked into one program.
void expectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// A scene whose object 'A' carries `component`; 'B/C' holds a LoaderTarget to point at.
std::string withComponent(const std::string& component) {
  // The text is pasted in unchecked, so a case can pass a component that is wrong in type, field
  // or nesting while the scene around it stays valid.
  return R"({"objects": [ {"name": "A", "components": [ )" + component +
         R"( ]}, {"name": "B", "children": [ {"name": "C", "components": [ {"type": "LoaderTarget"} ]} ]} ]})";
}

// Builds a chain of objects, each the single child of the one before: nested(2) is an N holding an
// N with an empty child list. The opening and closing halves grow together, so the brackets match
// at any depth.
std::string nested(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += R"({"name": "N", "children": [)";
    close += "]}";
  }
  return R"({"objects": [)" + open + close + "]}";
}

}  // namespace

TEST(SceneLoader, FieldsOfEveryKindLandInTheirComponent) {
  test::LoaderFixture f;
  // The Hub refers to objects under Other, which come later in the text, so references can be
  // resolved only after the objects are known. Hub/Arm and Other/Deep carry different ids to show
  // which one a reference found.
  Scene& s = f.loadText(R"({"objects": [
    {"name": "Hub", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [ {"type": "LoaderAll", "enabled": false, "flag": true, "count": -7, "speed": 2.5,
        "label": "h\u00e9llo", "offset": [1, -2, 3.5], "tint": "#FF800040", "mode": "Jump", "raw": 9,
        "target": "Hub/Arm", "pivot": "Hub/Arm", "partner": "Other/Deep#LoaderTarget",
        "turret": "template:Turret", "blob": "asset:blobs/a.txt", "counts": [1, 2, 3],
        "group": ["Hub", "Other/Deep", null], "partners": ["Other/Deep", "Hub/Arm"],
        "palette": [[1, 0, 0], [0, 0, 1, 0.5]], "turrets": ["template:Turret", null]} ],
     "children": [ {"name": "Arm", "position": [0, 0, 1], "components": [ {"type": "LoaderTarget", "id": 2} ]} ]},
    {"name": "Other", "active": false, "children": [
      {"name": "Deep", "components": [ {"type": "LoaderTarget", "id": 1} ]} ]}
  ]})");
  f.step();

  GameObject& hub = *s.findPath("Hub");
  GameObject& arm = *s.findPath("Hub/Arm");
  GameObject& deep = *s.findPath("Other/Deep");
  EXPECT_EQ(hub.tag(), "Player");
  EXPECT_EQ(hub.layer(), 3);
  EXPECT_FALSE(s.findPath("Other")->activeSelf());
  EXPECT_EQ(arm.tag(), "Untagged");
  // Local values compose with the parent: yaw 90 turns +z to +x, scale 2 doubles the offset.
  expectNear(arm.transform().position(), Vector3(3, 2, 3));
  expectNear(hub.transform().localEulerAngles(), Vector3(0, 90, 0));

  auto& all = *hub.getComponent<LoaderAll>();
  // Disabled, and yet Awake has run once: it depends on the object being active, not on the
  // component being enabled.
  EXPECT_FALSE(all.enabled());
  EXPECT_EQ(all.awakes, 1);
  EXPECT_TRUE(all.flag);
  EXPECT_EQ(all.count, -7);
  EXPECT_FLOAT_EQ(all.speed, 2.5f);
  EXPECT_EQ(all.label, "h\xc3\xa9llo");
  expectNear(all.offset, Vector3(1, -2, 3.5f));
  // The hex pairs are red, green, blue and alpha, each divided by 255: 80 is 128 and 40 is 64.
  EXPECT_EQ(all.tint, (Color{1, 128 / 255.0f, 0, 64 / 255.0f}));
  EXPECT_EQ(all.mode, test::LoaderMode::Jump);
  // No enumerator has the value 9. It is stored as it is, because this field was registered
  // without names.
  EXPECT_EQ(static_cast<int>(all.raw), 9);
  EXPECT_EQ(all.target.get(), &arm);
  EXPECT_EQ(all.pivot.get(), &arm.transform());
  ASSERT_TRUE(all.partner);
  // The target lies under an inactive parent, which does not keep a reference from finding it.
  EXPECT_EQ(all.partner->id, 1);
  ASSERT_TRUE(all.turret);
  EXPECT_EQ(all.turret.get()->name(), "Turret");
  ASSERT_TRUE(all.blob);
  EXPECT_EQ(all.blob->text, "blob A");
  EXPECT_EQ(all.counts, (std::vector<int>{1, 2, 3}));
  // The null in the list keeps its place as an empty handle, so the positions of the others do not
  // shift.
  ASSERT_EQ(all.group.size(), 3u);
  EXPECT_EQ(all.group[0].get(), &hub);
  EXPECT_EQ(all.group[1].get(), &deep);
  EXPECT_FALSE(all.group[2]);
  ASSERT_EQ(all.partners.size(), 2u);
  // These entries name just the object; the loader picks the component that fits the type of the
  // list.
  EXPECT_EQ(all.partners[0]->id, 1);
  EXPECT_EQ(all.partners[1]->id, 2);
  // A colour of three channels gets an alpha of 1.
  EXPECT_EQ(all.palette, (std::vector<Color>{{1, 0, 0, 1}, {0, 0, 1, 0.5f}}));
  ASSERT_EQ(all.turrets.size(), 2u);
  // Naming a template twice in a scene gives the same prototype both times.
  EXPECT_EQ(all.turrets[0], all.turret);
  EXPECT_FALSE(all.turrets[1]);
}

TEST(SceneLoader, BuiltSceneRunsNoCallbackUntilTheManagerWakesIt) {
  test::LoaderFixture f;
  f.writeScene("Test", R"({"objects": [ {"name": "A", "components": [ {"type": "LoaderAll"} ]} ]})");
  // Calls the loader directly, past the scene manager, to catch the scene between being built and
  // being woken.
  SceneLoadResult r = loadSceneFile(f.engine().assets(), "Test", 0);
  ASSERT_TRUE(r.scene) << r.error;
  EXPECT_FALSE(r.scene->live());
  // Used again after adopt, so the test relies on the scene being handed over with its objects
  // staying where they are in memory.
  LoaderAll* all = r.scene->findPath("A")->getComponent<LoaderAll>().get();
  EXPECT_EQ(all->awakes, 0);
  f.engine().scenes().adopt(std::move(r.scene));
  EXPECT_EQ(all->awakes, 1);
}

// Writes the templates that the broken scenes need, then loads the scenes one after another with a
// single engine. The templates themselves are not loaded here, so their faults surface in the case
// that uses them.
TEST(SceneLoader, BadInputGivesOneClearErrorAndNoScene) {
  test::LoaderFixture f;
  // Three ways to close a circle: a template that is itself, two that hold each other as children,
  // and one that points to itself through a component field. The last shows that a field counts as
  // containing.
  f.writeTemplate("Loop", R"({"template": "Loop"})");
  f.writeTemplate("CycleA", R"({"name": "CA", "children": [ {"template": "CycleB"} ]})");
  f.writeTemplate("CycleB", R"({"name": "CB", "children": [ {"template": "CycleA"} ]})");
  f.writeTemplate("FieldLoop",
                  R"({"name": "FL", "components": [ {"type": "LoaderAll", "turret": "template:FieldLoop"} ]})");
  f.writeTemplate("BadInside", R"({"name": "BadInside", "components": [ {"type": "Nope"} ]})");
  f.writeTemplate("BadRef", R"({"name": "BadRef", "components": [ {"type": "LoaderAll", "target": "Elsewhere"} ]})");
  {
    // One root and 999 children make 1000 objects. The comma is left out before the first child,
    // as JSON allows none there.
    std::string wide = R"({"name": "Wide", "children": [)";
    for (int i = 0; i < 999; ++i) wide += std::string(i ? "," : "") + R"({"name": "w"})";
    f.writeTemplate("Wide", wide + "]}");
  }
  std::string tooMany = R"({"objects": [)";
  // 201 copies of 1000 objects come to 201000, just past the limit of 200000, while 200 copies
  // would meet it exactly. The text stays short, so the count has to be of objects built and not
  // of what is written in the file.
  for (int i = 0; i < 201; ++i) tooMany += std::string(i ? "," : "") + R"({"template": "Wide"})";
  tooMany += "]}";
  // The brackets match, so the JSON is well formed and depth is the one thing wrong with it.
  std::string deepJson =
      withComponent(R"({"type": "LoaderAll", "counts": )" + std::string(1000, '[') + std::string(1000, ']') + "}");

  // A case passes when every fragment occurs in the message, in any order. Wording between the
  // fragments can change without breaking the table.
  struct Case {
    const char* what;
    std::string scene;
    std::vector<std::string> expect;  // fragments of the error, after "scene: Test.json: "
  };
  // Some values are chosen at an edge. Byte 28, counted from 1, is the second comma of the
  // malformed text. 1e999 is too large even for a double, so the JSON parser refuses it, while
  // 1e300 fits a double and fails only on its way into a float. 3000000000 is above the largest
  // 32-bit integer, 2147483647. The colour "#12345" is a digit short, enum value 3 falls in the
  // gap of LoaderMode, and 65 levels are one too many.
  const std::vector<Case> cases = {
      {"malformed JSON", R"({"objects": [ {"name": "A",, } ]})", {"invalid JSON at byte 28", "syntax error"}},
      {"truncated JSON", R"({"objects": [ {"name": "A")", {"invalid JSON at byte", "end of input"}},
      {"empty file", "", {"invalid JSON at byte"}},
      {"not an object", "[1, 2]", {"a scene file is { \"objects\""}},
      {"unknown top-level key", R"({"objects": [], "lights": []})", {"top level: unknown key 'lights'"}},
      {"no objects list", R"({})", {"missing \"objects\""}},
      {"object without a name", R"({"objects": [ {"tag": "x"} ]})", {"root object #1: missing \"name\""}},
      {"name with a slash", R"({"objects": [ {"name": "a/b"} ]})", {"root object #1", "may not contain '/'"}},
      {"unknown object key",
       R"({"objects": [ {"name": "A", "compnents": []} ]})",
       {"object 'A': unknown key 'compnents'"}},
      {"layer out of range", R"({"objects": [ {"name": "A", "layer": 32} ]})", {"object 'A': \"layer\" must be"}},
      {"infinite number",
       R"({"objects": [ {"name": "A", "position": [1e999, 0, 0]} ]})",
       {"invalid JSON at byte", "number overflow", "1e999"}},
      {"absurd position",
       R"({"objects": [ {"name": "A", "position": [2e6, 0, 0]} ]})",
       {"object 'A': \"position\"", "out of range"}},
      {"short position",
       R"({"objects": [ {"name": "A", "children": [ {"name": "K", "scale": [1, 2]} ]} ]})",
       {"object 'A/K': \"scale\": must be [x, y, z]"}},
      {"unknown type", withComponent(R"({"type": "Nope"})"), {"object 'A': unknown component type 'Nope'"}},
      {"listed Transform", withComponent(R"({"type": "Transform"})"), {"object 'A': component #1", "Transform"}},
      {"enabled on a plain component",
       withComponent(R"({"type": "LoaderPlain", "enabled": true})"),
       {"object 'A': component 'LoaderPlain': \"enabled\" applies to behaviours only"}},
      {"unknown field",
       withComponent(R"({"type": "LoaderAll", "speeed": 1})"),
       {"object 'A': field 'speeed': LoaderAll has no such field", "speed"}},
      {"string for int",
       withComponent(R"({"type": "LoaderAll", "count": "3"})"),
       {"object 'A': field 'count': must be an integer, not the string \"3\""}},
      {"fraction for int",
       withComponent(R"({"type": "LoaderAll", "count": 1.5})"),
       {"object 'A': field 'count': must be an integer, not 1.5"}},
      {"int beyond 32 bits",
       withComponent(R"({"type": "LoaderAll", "count": 3000000000})"),
       {"field 'count': 3000000000 is outside the 32-bit integer range"}},
      {"number for bool",
       withComponent(R"({"type": "LoaderAll", "flag": 1})"),
       {"field 'flag': must be true or false"}},
      {"float too large for float",
       withComponent(R"({"type": "LoaderAll", "speed": 1e300})"),
       {"field 'speed'", "out of range"}},
      {"short vector",
       withComponent(R"({"type": "LoaderAll", "offset": [1, 2]})"),
       {"field 'offset': must be [x, y, z]"}},
      {"colour channel above 1",
       withComponent(R"({"type": "LoaderAll", "tint": [2, 0, 0]})"),
       {"field 'tint': colour channels run from 0 to 1"}},
      {"bad hex colour",
       withComponent(R"({"type": "LoaderAll", "tint": "#12345"})"),
       {"field 'tint': must be [r, g, b]"}},
      {"unknown enum name",
       withComponent(R"({"type": "LoaderAll", "mode": "Fly"})"),
       {"field 'mode': 'Fly' is not one of Idle, Run, Jump"}},
      {"unknown enum value",
       withComponent(R"({"type": "LoaderAll", "mode": 3})"),
       {"field 'mode': 3 is not one of its values"}},
      {"scalar for list", withComponent(R"({"type": "LoaderAll", "counts": 5})"), {"field 'counts': must be a list"}},
      {"bad list element",
       withComponent(R"({"type": "LoaderAll", "counts": [1, "x"]})"),
       {"field 'counts' element #2: must be an integer"}},
      {"bare template name",
       withComponent(R"({"type": "LoaderAll", "turret": "Turret"})"),
       {"field 'turret': must be \"template:NAME\""}},
      {"component syntax for an object field",
       withComponent(R"({"type": "LoaderAll", "target": "B/C#LoaderTarget"})"),
       {"field 'target': refers to an object", "without '#LoaderTarget'"}},
      {"unresolved reference",
       withComponent(R"({"type": "LoaderAll", "target": "B/X"})"),
       {"object 'A': field 'target' refers to 'B/X' which does not exist"}},
      {"unresolved reference in a list",
       withComponent(R"({"type": "LoaderAll", "group": ["B", "Nowhere"]})"),
       {"object 'A': field 'group' element #2 refers to 'Nowhere' which does not exist"}},
      {"wrong named component type",
       withComponent(R"({"type": "LoaderAll", "partner": "B/C#LoaderAll"})"),
       {"field 'partner': needs a LoaderTarget, and 'B/C#LoaderAll' is not one"}},
      {"object lacks the component",
       withComponent(R"({"type": "LoaderAll", "partner": "A"})"),
       {"field 'partner' refers to 'A' which has no LoaderTarget component"}},
      {"unknown named component type",
       withComponent(R"({"type": "LoaderAll", "partner": "B/C#Nope"})"),
       {"'B/C#Nope' names an unknown component type"}},
      {"hierarchy too deep", nested(65), {"the hierarchy is deeper than 64 levels"}},
      {"JSON nested too deep", deepJson, {"JSON nested deeper than 256 levels"}},
      {"duplicate type key",
       withComponent(R"({"type": "LoaderAll", "type": "LoaderTarget"})"),
       {"object 'A': component #1: key 'type' appears twice"}},
      {"duplicate object key",
       R"({"objects": [ {"name": "A", "name": "B"} ]})",
       {"root object #1: key 'name' appears twice"}},
      {"self-containing template", R"({"objects": [ {"template": "Loop"} ]})", {"contains itself (Loop -> Loop)"}},
      {"templates containing each other",
       R"({"objects": [ {"template": "CycleA"} ]})",
       {"contains itself (CycleA -> CycleB -> CycleA)"}},
      {"template referring to itself",
       R"({"objects": [ {"template": "FieldLoop"} ]})",
       {"field 'turret'", "contains itself (FieldLoop -> FieldLoop)"}},
      {"error inside a template",
       R"({"objects": [ {"template": "BadInside"} ]})",
       {"root object #1: template: BadInside.json: object 'BadInside': unknown component type 'Nope'"}},
      {"template paths stay inside it",
       R"({"objects": [ {"name": "Elsewhere"}, {"template": "BadRef"} ]})",
       {"template: BadRef.json: object 'BadRef': field 'target' refers to 'Elsewhere' which does not exist"}},
      {"components on a template instance",
       R"({"objects": [ {"template": "Turret", "components": []} ]})",
       {"object 'Turret': unknown key 'components'"}},
      {"missing template",
       R"({"objects": [ {"template": "Absent"} ]})",
       {"template: Absent.json: the file assets/templates/Absent.json does not exist"}},
      {"too many objects", tooMany, {"more than 200000 objects"}},
      {"asset path with ..",
       withComponent(R"({"type": "LoaderAll", "blob": "asset:../x"})"),
       {"field 'blob': assets: '../x' leaves the assets folder"}},
      {"absolute asset path",
       withComponent(R"({"type": "LoaderAll", "blob": "asset:/etc/passwd"})"),
       {"field 'blob': assets: '/etc/passwd' is absolute"}},
      {"asset path climbing out",
       withComponent(R"({"type": "LoaderAll", "blob": "asset:../../etc/passwd"})"),
       {"'../../etc/passwd' leaves the assets folder"}},
      {"asset path with a backslash",
       withComponent(R"({"type": "LoaderAll", "blob": "asset:blobs\\..\\..\\x"})"),
       {"contains a backslash"}},
      {"asset through a link out",
       withComponent(R"({"type": "LoaderAll", "blob": "asset:blobs/out/secret.txt"})"),
       {"'blobs/out/secret.txt' leads outside the assets folder"}},
      {"template path escape",
       withComponent(R"({"type": "LoaderAll", "turret": "template:../x"})"),
       {"field 'turret': template: '../x' is not a valid template name"}},
      {"template linked from outside",
       R"({"objects": [ {"template": "Escape"} ]})",
       {"template: Escape.json: assets: 'templates/Escape.json' leads outside the assets folder"}},
      {"missing asset",
       withComponent(R"({"type": "LoaderAll", "blob": "asset:blobs/none.txt"})"),
       {"field 'blob': assets: 'blobs/none.txt' does not exist"}},
      {"asset its loader refuses",
       withComponent(R"({"type": "LoaderAll", "blob": "asset:blobs/bad.txt"})"),
       {"field 'blob': assets: LoaderBlob 'blobs/bad.txt': not a blob"}},
      {"asset type without a loader",
       withComponent(R"({"type": "LoaderOrphan", "thing": "asset:blobs/a.txt"})"),
       {"field 'thing': assets: no loader is registered"}},
      {"validator refuses",
       withComponent(R"({"type": "LoaderPicky", "need": -1})"),
       {"object 'A': component 'LoaderPicky': field 'need' must be 0 or more"}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the checks below are the same lines for all of
    // them.
    SCOPED_TRACE(c.what);
    // Overwrites the same scene file each time, so a case must not leave anything behind that
    // would sway the next.
    f.writeScene("Test", c.scene);
    std::string error = f.loadError("Test");
    // Searching backward from position 0 can match nowhere but at the start, which makes this a
    // test for a prefix.
    EXPECT_EQ(error.rfind("scene: Test.json: ", 0), 0u) << error;
    for (const std::string& fragment : c.expect) EXPECT_NE(error.find(fragment), std::string::npos) << error;
    // One line for one error, even where a template within the scene caused it.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // This engine has not loaded a scene successfully, so there must still be none after the
    // failure.
    EXPECT_EQ(f.engine().scenes().current(), nullptr);
  }
}

TEST(SceneLoader, OversizedFileIsRefusedUnread) {
  test::LoaderFixture f;
  // The padding alone is one byte over 32 MiB. Spaces are legal there, so the text would parse and
  // its size is the only reason to refuse it. The message compared below gives no byte position,
  // unlike those of the parser.
  f.writeScene("Test", R"({"objects": [)" + std::string((32u << 20) + 1, ' ') + "]}");
  EXPECT_EQ(f.loadError("Test"), "scene: Test.json: the file is larger than 32 MiB");
}

TEST(SceneLoader, SceneNamesThatAreNotPlainFileNamesAreRefused) {
  test::LoaderFixture f;
  // A scene name goes without folder or ending, so "Test.json" fails although a scene called Test
  // is fine. The space in "Te st" is refused as well, though an asset path may hold one.
  for (const char* name : {"../settings", "a/b", "", "Test.json", "/etc/passwd", "Te st"}) {
    SCOPED_TRACE(name);
    SceneLoadResult r = loadSceneFile(f.engine().assets(), name, 0);
    EXPECT_FALSE(r.scene);
    EXPECT_NE(r.error.find("is not a valid scene name"), std::string::npos) << r.error;
  }
}

TEST(SceneLoader, ReferencesInsideATemplateFollowEachCopy) {
  test::LoaderFixture f;
  // An empty running scene, to have something to place the copies in.
  Scene& s = f.loadText(R"({"objects": []})");
  TemplateRef turret = f.engine().assets().loadTemplate("Turret", nullptr);
  ASSERT_TRUE(turret);
  GameObject& one = s.instantiate(turret, Vector3(5, 0, 0), math::kIdentity);
  // The two copies differ in place and in heading, so a mix-up between them would show in the
  // barrel's position.
  GameObject& two = s.instantiate(turret, Vector3(-5, 0, 0), math::euler(0, 90, 0));
  f.step();

  for (GameObject* copy : {&one, &two}) {
    auto& all = *copy->getComponent<LoaderAll>();
    // The template has a single child, the barrel, so index 0 is enough.
    GameObject* barrel = &copy->transform().getChild(0).gameObject();
    // Each copy must point at its own barrel. A plain copy of the fields would leave both pointing
    // into the prototype.
    EXPECT_EQ(all.target.get(), barrel);
    EXPECT_EQ(all.partner.get(), barrel->getComponent<LoaderTarget>().get());
    EXPECT_EQ(all.pivot.get(), &copy->transform());
    ASSERT_EQ(all.group.size(), 2u);
    EXPECT_EQ(all.group[0].get(), barrel);
    // The path "Turret" means the root of the template, and so becomes the copy itself.
    EXPECT_EQ(all.group[1].get(), copy);
    EXPECT_EQ(all.awakes, 1);
  }
  // The barrel sits 1 m along the copy's own z. Yaw 90 turns that to +x, and -5 + 1 = -4.
  expectNear(two.transform().getChild(0).position(), Vector3(-4, 0, 0));
  // The prototype keeps pointing at its own objects and never woke up.
  const GameObject& proto = turret.get()->root();
  // Looked at after both copies were made, so it would reveal links that were redirected in the
  // prototype and not in the copy.
  auto& protoAll = *proto.getComponent<LoaderAll>();
  EXPECT_EQ(protoAll.target.get(), &proto.transform().getChild(0).gameObject());
  EXPECT_EQ(protoAll.awakes, 0);
}

TEST(SceneLoader, EmbeddedTemplateTakesOverridesAndCanBeReferenced) {
  test::LoaderFixture f;
  // Places the same template twice under one parent, once with overrides and once bare. The name
  // given to an instance is the one that paths from outside must use, as Aim does with
  // Base/Left/Barrel.
  Scene& s = f.loadText(R"({"objects": [
    {"name": "Base", "position": [10, 0, 0], "children": [
      {"template": "Turret", "name": "Left", "tag": "Enemy", "layer": 4, "position": [0, 1, 0],
       "rotation": [0, 180, 0], "active": false,
       "children": [ {"name": "Flag", "components": [ {"type": "LoaderTarget", "id": 9} ]} ]},
      {"template": "Turret"} ]},
    {"name": "Aim", "components": [ {"type": "LoaderAll", "target": "Base/Left/Barrel",
      "partner": "Base/Left/Flag#LoaderTarget", "group": ["Base/Turret/Barrel", "Base/Turret"]} ]}
  ]})");
  f.step();

  // Base, Left with its Barrel and Flag, Turret with its Barrel, and Aim. The prototype lives in a
  // scene of its own and does not count.
  EXPECT_EQ(s.objectCount(), 7u);
  GameObject& left = *s.findPath("Base/Left");
  EXPECT_EQ(left.tag(), "Enemy");
  EXPECT_EQ(left.layer(), 4);
  EXPECT_FALSE(left.activeSelf());
  expectNear(left.transform().position(), Vector3(10, 1, 0));
  ASSERT_EQ(left.transform().childCount(), 2);
  // Children added by the scene come after those of the template, so the template's own keep their
  // indexes.
  EXPECT_EQ(left.transform().getChild(0).gameObject().name(), "Barrel");
  EXPECT_EQ(left.transform().getChild(1).gameObject().name(), "Flag");
  // Yawed half a turn, the template's barrel at local +z sits behind the instance.
  expectNear(left.transform().getChild(0).position(), Vector3(10, 1, -1));
  GameObject& leftBarrel = *s.findPath("Base/Left/Barrel");
  // The template says "Turret/Barrel", and that still leads to this barrel although the instance
  // was renamed to Left.
  EXPECT_EQ(left.getComponent<LoaderAll>()->target.get(), &leftBarrel);

  GameObject& plain = *s.findPath("Base/Turret");
  // The overrides on Left must not reach the second instance, which comes from the same prototype.
  EXPECT_EQ(plain.tag(), "Untagged");
  EXPECT_TRUE(plain.activeInHierarchy());
  EXPECT_EQ(plain.getComponent<LoaderAll>()->target.get(), s.findPath("Base/Turret/Barrel").get());

  auto& aim = *s.findPath("Aim")->getComponent<LoaderAll>();
  EXPECT_EQ(aim.target.get(), &leftBarrel);
  ASSERT_TRUE(aim.partner);
  // 9 is the id of the added Flag; the barrel's target would answer 7.
  EXPECT_EQ(aim.partner->id, 9);
  EXPECT_EQ(aim.group[0].get(), s.findPath("Base/Turret/Barrel").get());
  EXPECT_EQ(aim.group[1].get(), &plain);
}

TEST(SceneLoader, FailedLoadLeavesTheRunningSceneInPlace) {
  // Both names go to the fixture, so that the second load fails over what the scene holds and not
  // over its name.
  test::LoaderFixture f({"Test", "Broken"});
  f.loadText(R"({"objects": [ {"name": "Keep", "components": [ {"type": "LoaderAll"} ]} ]})");
  // The JSON and the types are right and only the reference leads nowhere, so the load gets past
  // parsing before it fails.
  f.writeScene("Broken", withComponent(R"({"type": "LoaderAll", "target": "Gone"})"));
  EXPECT_NE(f.loadError("Broken"), "");
  // If the failed load had left a change of scene waiting for the next frame, this step would
  // carry it out.
  f.step();
  ASSERT_TRUE(f.scene().findPath("Keep"));
  EXPECT_EQ(f.scene().name(), "Test");
}

TEST(SceneLoader, EveryTruncationOfAValidFileIsRefusedCleanly) {
  test::LoaderFixture f;
  // The text must end in its closing brace. With a space or line break after it, the longest cut
  // would still be a whole scene and the loop would fail.
  const std::string full = R"({"objects": [ {"name": "A", "position": [1, 2, 3], "components": [
      {"type": "LoaderAll", "tint": "#102030", "partners": ["B/C"], "turret": "template:Turret"} ]},
      {"name": "B", "children": [ {"name": "C", "components": [ {"type": "LoaderTarget", "id": 4} ]} ]},
      {"template": "Turret", "name": "T"} ]})";
  // Shows that the whole text loads, so each refusal in the loop comes from the cut.
  ASSERT_TRUE(loadSceneText(f.engine().assets(), "Cut.json", full, 0).scene);
  // Starts at the empty text and stops one byte short of the full one.
  for (std::size_t n = 0; n < full.size(); ++n) {
    // The view shares its memory with the full text, so a parser that read past the given length
    // would find the rest there and accept it.
    SceneLoadResult r = loadSceneText(f.engine().assets(), "Cut.json", std::string_view(full).substr(0, n), 0);
    EXPECT_FALSE(r.scene) << n;
    // Each cut has to fail as bad JSON. An error about a field or a reference would mean that
    // objects were being read from text that had not been parsed to its end.
    EXPECT_EQ(r.error.rfind("scene: Cut.json: invalid JSON at byte ", 0), 0u) << r.error;
  }
}
