/*
 * Supplies the components, the asset loader and the folder of files that the asset and scene
 * loader tests share. LoaderFixture registers the types first and then writes blobs, templates and
 * links, so that scene text loaded later can name them. The JSON keys in the tests are the names
 * given in the describe functions, and both must change together.
 */
#pragma once
// Component and asset types the loader tests build scenes from: one field of every kind.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/scene/Assets.h"
#include "support/EngineFixture.h"

namespace tri::test {

// The gap between Run and Jump gives the tests a number, 3, that lies inside the range and is
// still no member.
enum class LoaderMode { Idle, Run, Jump = 5 };
enum class LoaderRaw { Zero };  // registered without names: any integer goes

struct LoaderBlob {
  std::string text;
};
// Counts loader runs for the whole process. Being inline, it is one variable for every source that
// includes this header, so tests compare differences and not totals.
inline int g_blobLoads = 0;

struct LoaderUnloadable {};  // an asset type nobody registers a loader for

class LoaderTarget : public Behaviour {
 public:
  // Tells one target from another when a test checks where a reference led.
  int id = 0;
  static void describe(Describe<LoaderTarget>& d) { d.field("id", &LoaderTarget::id); }
};

// Derives from Component and not from Behaviour, so a scene that gives it an "enabled" key is
// refused.
class LoaderPlain : public Component {
 public:
  float weight = 0;
  static void describe(Describe<LoaderPlain>& d) { d.field("weight", &LoaderPlain::weight); }
};

class LoaderAll : public Behaviour {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vector3 offset{0, 0, 0};
  Color tint;
  LoaderMode mode = LoaderMode::Idle;
  LoaderRaw raw = LoaderRaw::Zero;
  Handle<GameObject> target;
  Handle<Transform> pivot;
  Handle<LoaderTarget> partner;
  TemplateRef turret;
  std::shared_ptr<const LoaderBlob> blob;
  std::vector<int> counts;
  std::vector<Handle<GameObject>> group;
  std::vector<Handle<LoaderTarget>> partners;
  std::vector<Color> palette;
  std::vector<TemplateRef> turrets;
  // Left out of describe, so scene text cannot set it. It shows whether Awake ran, and how often.
  int awakes = 0;

  // Ties each JSON key to its member. Only 'mode' gets a table of names, which is why it takes
  // names and refuses unlisted numbers while 'raw' keeps what it is given.
  static void describe(Describe<LoaderAll>& d) {
    d.field("flag", &LoaderAll::flag)
        .field("count", &LoaderAll::count)
        .field("speed", &LoaderAll::speed)
        .field("label", &LoaderAll::label)
        .field("offset", &LoaderAll::offset)
        .field("tint", &LoaderAll::tint)
        .field("mode", &LoaderAll::mode,
               {{"Idle", LoaderMode::Idle}, {"Run", LoaderMode::Run}, {"Jump", LoaderMode::Jump}})
        .field("raw", &LoaderAll::raw)
        .field("target", &LoaderAll::target)
        .field("pivot", &LoaderAll::pivot)
        .field("partner", &LoaderAll::partner)
        .field("turret", &LoaderAll::turret)
        .field("blob", &LoaderAll::blob)
        .field("counts", &LoaderAll::counts)
        .field("group", &LoaderAll::group)
        .field("partners", &LoaderAll::partners)
        .field("palette", &LoaderAll::palette)
        .field("turrets", &LoaderAll::turrets);
  }
  void Awake() override { ++awakes; }
};

class LoaderPicky : public Behaviour {
 public:
  int need = 0;
  static void describe(Describe<LoaderPicky>& d) { d.field("need", &LoaderPicky::need).validate(&LoaderPicky::check); }
  // Judges by the text alone, so it relies on the error coming in empty.
  bool check(std::string& error) {
    if (need < 0) error = "field 'need' must be 0 or more";
    return error.empty();
  }
};

class LoaderOrphan : public Behaviour {
 public:
  std::shared_ptr<LoaderUnloadable> thing;
  static void describe(Describe<LoaderOrphan>& d) { d.field("thing", &LoaderOrphan::thing); }
};

// Runs for each fixture built, so the same names are registered again when several tests share a
// process.
inline void registerLoaderTestTypes() {
  TypeRegistry::add<LoaderTarget, Behaviour>("LoaderTarget");
  TypeRegistry::add<LoaderPlain, Component>("LoaderPlain");
  TypeRegistry::add<LoaderAll, Behaviour>("LoaderAll");
  TypeRegistry::add<LoaderPicky, Behaviour>("LoaderPicky");
  TypeRegistry::add<LoaderOrphan, Behaviour>("LoaderOrphan");
  Assets::registerLoader<LoaderBlob>(
      "LoaderBlob", [](const std::filesystem::path& file, const std::string&, std::string& error) {
        ++g_blobLoads;
        // Binary mode keeps the bytes as they are on disk.
        std::ifstream in(file, std::ios::binary);
        auto blob = std::make_shared<LoaderBlob>();
        blob->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (blob->text == "bad") {
          error = "not a blob";
          // The type is spelled out because both returns must give the lambda the same type, which
          // a bare nullptr would not.
          return std::shared_ptr<LoaderBlob>();
        }
        return blob;
      });
}

// A fixture with the test types registered, a few blobs and templates, and a folder beside the
// assets folder that links point out to.
class LoaderFixture : public EngineFixture {
 public:
  explicit LoaderFixture(std::vector<std::string> scenes = {"Test"}) : EngineFixture(std::move(scenes)) {
    registerLoaderTestTypes();
    writeAsset("blobs/a.txt", "blob A");
    writeAsset("blobs/b.txt", "blob B");
    writeAsset("blobs/bad.txt", "bad");
    // Paths inside a template start at its own root name. The barrel's id of 7 differs from the
    // ids the scenes use, so it can be recognised.
    writeTemplate("Turret", R"({
      "name": "Turret",
      "components": [ { "type": "LoaderAll", "target": "Turret/Barrel", "partner": "Turret/Barrel#LoaderTarget",
                        "pivot": "Turret", "group": ["Turret/Barrel", "Turret"] } ],
      "children": [ { "name": "Barrel", "position": [0, 0, 1], "components": [ { "type": "LoaderTarget", "id": 7 } ] } ]
    })");
    // A sibling of the assets folder, so the links lead to files that exist and a refusal cannot
    // be put down to a missing file.
    outside = assets.parent_path() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret";
    std::ofstream(outside / "Escape.json") << R"({ "name": "Escape" })";
    // One link is a folder in the middle of a path and the other is the file itself. Both have
    // ordinary names, so they are found out only by following them.
    std::filesystem::create_directory_symlink(outside, assets / "blobs" / "out");
    std::filesystem::create_symlink(outside / "Escape.json", assets / "templates" / "Escape.json");
  }
  std::filesystem::path outside;
};

}  // namespace tri::test
