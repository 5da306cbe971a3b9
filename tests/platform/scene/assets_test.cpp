/*
 * Exercises the Assets service directly, without loading a scene. The tests cover three steps:
 * turning a name into a path inside the assets folder, loading an asset once per type and name,
 * and building templates as sleeping prototypes. LoaderFixture provides the files, the links that
 * lead outside and the loader whose runs are counted.
 */
#include <gtest/gtest.h>

#include <string>

#include "LoaderTestTypes.h"
#include "platform/core/GameObject.h"
#include "platform/scene/Assets.h"
#include "platform/core/Template.h"

using namespace tri;

TEST(Assets, ResolveRefusesEveryWayOutOfTheFolder) {
  test::LoaderFixture f;
  Assets& a = f.engine().assets();
  struct Case {
    // A std::string, because one of the names holds a NUL.
    std::string name;
    const char* why;
  };
  // That name is built with its length, 16. Taken as a plain literal it would end at the NUL and
  // turn into the valid name blobs/a.txt.
  const Case refused[] = {
      {"", "is empty"},
      {"../settings.json", "leaves the assets folder"},
      {"blobs/../../x", "leaves the assets folder"},
      {"/etc/passwd", "is absolute"},
      {"blobs\\a.txt", "backslash"},
      {"blobs//a.txt", "empty folder name"},
      {"blobs/", "empty folder name"},
      {"./blobs/a.txt", "'.' folder"},
      {std::string("blobs/a.txt\0.png", 16), "NUL"},
      {"blobs/a\x01.txt", "may only use"},
      {"blobs/out/secret.txt", "leads outside the assets folder"},
      {"templates/Escape.json", "leads outside the assets folder"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.why);
    std::string error;
    EXPECT_FALSE(a.resolve(c.name, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  // The expected root has its links followed too, since the temporary folder may itself be reached
  // through one.
  auto root = std::filesystem::canonical(f.assets);
  // A file need not exist to be resolved: the names are judged by form and place.
  for (const char* ok : {"blobs/a.txt", "scenes/Not Yet Written.json", "x/y-z_1.v2.json"}) {
    SCOPED_TRACE(ok);
    std::string error;
    auto p = a.resolve(ok, &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(*p, root / ok);
  }
}

TEST(Assets, LoadsAreCachedPerTypeAndName) {
  test::LoaderFixture f;
  Assets& a = f.engine().assets();
  int before = test::g_blobLoads;
  auto first = a.load<test::LoaderBlob>("blobs/a.txt");
  auto again = a.load<test::LoaderBlob>("blobs/a.txt");
  auto other = a.load<test::LoaderBlob>("blobs/b.txt");
  ASSERT_TRUE(first && other);
  EXPECT_EQ(first, again);
  EXPECT_EQ(other->text, "blob B");
  // Three loads of two names run the loader twice.
  EXPECT_EQ(test::g_blobLoads - before, 2);

  std::string error;
  EXPECT_FALSE(a.load<test::LoaderUnloadable>("blobs/a.txt", &error));
  EXPECT_NE(error.find("no loader is registered"), std::string::npos) << error;
  EXPECT_TRUE(Assets::hasLoader(typeid(test::LoaderBlob)));
  EXPECT_EQ(Assets::typeName(typeid(test::LoaderBlob)), "LoaderBlob");
}

TEST(Assets, TemplatesAreCachedInertPrototypes) {
  test::LoaderFixture f;
  Assets& a = f.engine().assets();
  std::string error;
  TemplateRef t = a.loadTemplate("Turret", &error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(a.loadTemplate("Turret", nullptr), t);
  const GameObject& root = t.get()->root();
  EXPECT_EQ(root.name(), "Turret");
  EXPECT_TRUE(root.scene().inert());
  // The component was built, but its Awake did not run.
  EXPECT_EQ(root.getComponent<test::LoaderAll>()->awakes, 0);

  // Tidied up, this path would name the same template again; it must be refused as written.
  EXPECT_FALSE(a.loadTemplate("Turret/../Turret", &error));
  EXPECT_NE(error.find("is not a valid template name"), std::string::npos) << error;
}
