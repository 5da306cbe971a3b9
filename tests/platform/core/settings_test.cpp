/*
 * Checks how Settings looks up typed values in a JSON object by dotted key, and how it refuses
 * files it cannot use. The getters run against one sample parsed from text, where a missing key or
 * a value of another kind must give the caller's fallback. Loading is tried on real files in a
 * temporary directory and then through an engine start, which must fail with the same kind of
 * error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "platform/core/Settings.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {
// Several values are near misses for a getter: "text" holds a digit as a string, "whole" is a
// float without a fraction, "big" exceeds an int and "huge" exceeds a float.
const char* kSample = R"({
  "scenes": ["MBL", "Gameplay"],
  "physics": { "queriesHitTriggers": true, "gravity": -9.81 },
  "navigation": { "agentMaxSlope": 45, "nested": { "deep": { "level": 3 } } },
  "build": { "packageIdentifier": "com.example" },
  "mixed": ["a", 1],
  "big": 3000000000,
  "huge": 1e300,
  "whole": 2.0,
  "text": "7"
})";

// EXPECT_TRUE does not stop the function, so a failed parse returns empty settings instead of
// dereferencing an empty result.
Settings sample() {
  std::string error;
  auto s = Settings::parse(kSample, &error);
  EXPECT_TRUE(s) << error;
  return s ? *s : Settings();
}
}  // namespace

TEST(Settings, DottedKeysReachNestedValuesOfEveryKind) {
  Settings s = sample();
  EXPECT_TRUE(s.getBool("physics.queriesHitTriggers", false));
  EXPECT_FLOAT_EQ(s.getFloat("physics.gravity", 0), -9.81f);
  EXPECT_FLOAT_EQ(s.getFloat("navigation.agentMaxSlope", 0), 45.0f) << "a whole number is a number";
  EXPECT_EQ(s.getInt("navigation.nested.deep.level", 0), 3);
  EXPECT_EQ(s.getString("build.packageIdentifier", ""), "com.example");
  EXPECT_EQ(s.getStringList("scenes"), (std::vector<std::string>{"MBL", "Gameplay"}));
  EXPECT_TRUE(s.has("navigation.nested"));
  // The level is a number, so the walk has to end there and report the longer key as absent.
  EXPECT_FALSE(s.has("navigation.nested.deep.level.more"));

  // Both sides are parsed so that spacing and key order in the returned text do not matter.
  EXPECT_EQ(nlohmann::json::parse(s.getJson("navigation.nested")), nlohmann::json::parse(R"({"deep":{"level":3}})"));
  EXPECT_EQ(s.getJson("no.such.section"), "{}");
  EXPECT_EQ(Settings().getJson("physics"), "{}") << "empty settings behave as absent keys";
}

TEST(Settings, AbsentKeysAndOtherKindsReturnTheFallback) {
  Settings s = sample();
  EXPECT_EQ(s.getInt("text", -1), -1);
  EXPECT_EQ(s.getInt("whole", -1), -1) << "2.0 is a float, not an integer";
  // 3000000000 is above the int maximum of 2147483647, and wrapping would give a negative number.
  EXPECT_EQ(s.getInt("big", -1), -1) << "out of 32-bit range";
  EXPECT_EQ(s.getInt("physics", -1), -1);
  EXPECT_EQ(s.getInt("physics.missing", -1), -1);
  EXPECT_EQ(s.getInt("scenes.0", -1), -1) << "arrays are not walked by dotted keys";
  EXPECT_FLOAT_EQ(s.getFloat("text", 1.5f), 1.5f);
  EXPECT_FLOAT_EQ(s.getFloat("physics.queriesHitTriggers", 1.5f), 1.5f);
  EXPECT_FLOAT_EQ(s.getFloat("huge", 1.5f), 1.5f) << "beyond a float's range";
  EXPECT_TRUE(s.getBool("navigation.agentMaxSlope", true));
  EXPECT_FALSE(s.getBool("text", false));
  EXPECT_EQ(s.getString("big", "fb"), "fb");
  EXPECT_EQ(s.getString("physics..gravity", "fb"), "fb");
  // One wrong element rejects the whole list: ["a", 1] gives an empty list, not ["a"].
  EXPECT_TRUE(s.getStringList("mixed").empty()) << "a list with a number is another kind";
  EXPECT_TRUE(s.getStringList("build.packageIdentifier").empty());
}

TEST(Settings, BadFilesAreRefusedWithAnErrorNamingTheFile) {
  auto dir = test::uniqueTempDir("settings");
  struct Case {
    const char* name;
    const char* text;  // nullptr: the file does not exist
    const char* says;
  };
  const Case cases[] = {
      {"missing.json", nullptr, "cannot be read"},
      {"broken.json", R"({"scenes": ["MBL",)", "not valid JSON"},
      {"empty.json", "", "not valid JSON"},
      {"array.json", R"(["MBL"])", "must be a JSON object"},
      // Parsed fine, but handing the section on as text would recurse through every bracket.
      {"deep.json", "", "nested deeper than 64 levels"},
  };
  // Balanced brackets keep this valid JSON, so only its depth of about 200000 can be the reason
  // for refusal.
  const std::string deep = R"({"viewer": {"keys": )" + std::string(200000, '[') + std::string(200000, ']') + "}}";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = dir / c.name;
    // The deep case takes the text built above in place of its table entry, and a null text writes
    // no file at all. Each stream is a temporary that closes at the end of its statement, so
    // load() sees the complete content.
    if (std::string(c.name) == "deep.json")
      std::ofstream(file) << deep;
    else if (c.text)
      std::ofstream(file) << c.text;
    std::string error;
    EXPECT_FALSE(Settings::load(file, &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);

  test::EngineFixture f;
  f.writeAsset("settings.json", R"({"scenes": )");
  try {
    // Starting the engine reads the truncated settings.json and must throw; the message has to
    // carry the full path, so the user knows which file to mend.
    f.engine();
    ADD_FAILURE() << "an engine started on a broken settings.json";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((f.assets / "settings.json").string()), std::string::npos) << e.what();
  }
}
