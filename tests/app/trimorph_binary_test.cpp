/*
 * Starts the real binary with many command lines and checks exit status, standard output and
 * standard error together. A refused command line or input script ends with 2, settings or a scene
 * that cannot be loaded with 1, and a completed run with 0; refusals are also checked to come
 * before the game prints anything. The later tests use the Demo scene as an instrument: its
 * reporter logs its start, its update count and the input it sees, so the order of the lines shows
 * in which frame something happened. Scripts are written into the test's own folder just before
 * the run that reads them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Adds nothing to its base; like the other empty classes below, it only gives its tests a suite
// name.
class CommandLine : public BinaryTest {};

TEST_F(CommandLine, HelpPrintsUsageAndSucceeds) {
  BinaryRun r = run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  // Help that was asked for goes to standard output; the usage shown after a bad argument goes to
  // standard error.
  EXPECT_THAT(r.out, HasSubstr("usage: trimorph"));
  EXPECT_THAT(r.out, HasSubstr("--input FILE"));
  EXPECT_EQ(r.err, "");
}

// `message` is only a fragment, since the error output also holds the usage.
struct BadArgs {
  std::vector<std::string> args;
  std::string message;
};

TEST_F(CommandLine, BadArgumentsAreRefusedWithTheReasonAndTheUsage) {
  // A following option is not taken as a value, so "--scene --headless" lacks one, yet "-1" and
  // "-0.1" are taken and then refused as numbers. Numbers must be used up entirely, which is why
  // "12x" fails. 0.11 lies just above the largest step, 0.1, which a demo test below uses
  // successfully.
  const BadArgs cases[] = {
      {{"--fly"}, "unknown option '--fly'"},
      {{"Demo"}, "unexpected argument 'Demo'"},
      {{"--scene"}, "--scene needs a value"},
      {{"--scene", "--headless"}, "--scene needs a value"},
      {{"--frames", "ten"}, "--frames: 'ten' is not a whole number"},
      {{"--frames", "12x"}, "--frames: '12x' is not a whole number"},
      {{"--frames", "-1"}, "--frames: '-1' is negative"},
      {{"--frames", "99999999999999999999"}, "is not a whole number"},
      {{"--dt", "0"}, "--dt: '0' is out of range"},
      {{"--dt", "-0.1"}, "--dt: '-0.1' is out of range"},
      {{"--dt", "0.11"}, "--dt: '0.11' is out of range; give seconds above 0 and at most 0.1"},
      {{"--dt", "nan"}, "--dt: 'nan' is not a finite number"},
      {{"--dt", "inf"}, "--dt: 'inf' is not a finite number"},
      {{"--seed", "-3"}, "--seed: '-3' is negative"},
      {{"--seed", "1.5"}, "--seed: '1.5' is not a whole number"},
      {{"--frames", "1", "--frames", "2"}, "--frames is given more than once"},
      {{"--headless", "--headless"}, "--headless is given more than once"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--input"}, "--input needs a value"},
      {{"--ad", "ads.primary.defaultReady"}, "is not KEY=VALUE"},
      {{"--ad", "ads.primary.rewardedResult=Maybe"}, "ads.primary.rewardedResult"},
      {{"--ad", "ads.secret=true"}, "ads.secret"},
      {{"--screenshot", "shot.png"}, "--screenshot: 'shot.png' is not FRAME:FILE"},
      {{"--screenshot", "ten:shot.png"}, "does not start with a frame number"},
      {{"--screenshot", "-1:shot.png"}, "does not start with a frame number"},
      {{"--screenshot", "5:"}, "is not FRAME:FILE"},
      {{"--headless", "--screenshot", "5:shot.png"}, "--screenshot needs the window"},
  };
  for (const auto& c : cases) {
    BinaryRun r = run(c.args);
    // Added to each failure message, as the loop would otherwise not tell which case failed.
    std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << shown;
    EXPECT_THAT(r.err, HasSubstr("usage: trimorph")) << shown;
    EXPECT_EQ(r.out, "") << shown << " must not start the game";
  }
}

TEST_F(CommandLine, ValuesMayBeJoinedWithAnEqualsSign) {
  // The one frame is enough for the reporter to start but far too short for a first copy to
  // appear.
  BinaryRun r = run({"--headless", "--scene=Demo", "--frames=1", "--dt=0.02", "--seed=7"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.outLines(), ElementsAre("demo ready"));
}

// Builds small asset folders in which one thing is wrong at a time, so that a refusal has a single
// possible cause.
class SceneChoice : public BinaryTest {
 protected:
  // An asset folder of our own: the project's settings with `scenes` as build list, plus scene files.
  std::filesystem::path assetsWith(const std::string& buildList,
                                   const std::vector<std::pair<std::string, std::string>>& scenes) {
    // Starting from the project's real settings keeps everything but the build list valid.
    auto settings = readWholeFile(std::filesystem::path(TRIMORPH_SOURCE_ASSETS) / "settings.json");
    auto json = nlohmann::json::parse(settings);
    json["scenes"] = nlohmann::json::parse(buildList);
    write("assets/settings.json", json.dump(2));
    // Only the scenes passed in get a file, so a name that is in the build list alone becomes a
    // scene that cannot be found.
    for (const auto& [name, text] : scenes) write("assets/scenes/" + name + ".json", text);
    return dir / "assets";
  }
};

TEST_F(SceneChoice, ASceneThatIsNotInTheBuildListIsRefused) {
  BinaryRun r = run({"--headless", "--scene", "Nowhere", "--frames", "1"});
  EXPECT_EQ(r.exitCode, 1);
  // The message lists the scenes in build order, so this line changes whenever the project's build
  // list does.
  EXPECT_THAT(r.err, HasSubstr("scene 'Nowhere' is not in the build list (MBL, Gameplay, Demo)"));
  EXPECT_EQ(r.out, "");

  // A scene file that exists but is left out of the build list is refused all the same.
  auto assets = assetsWith(R"(["Demo"])", {{"Other", R"({"objects": []})"}});
  // Gives the listed scene its real file, which leaves the missing list entry as the only reason
  // to refuse Other. The copy needs the scenes folder that writing Other.json has just created.
  std::filesystem::copy(std::filesystem::path(TRIMORPH_SOURCE_ASSETS) / "scenes" / "Demo.json",
                        assets / "scenes" / "Demo.json");
  r = run({"--headless", "--assets", assets.string(), "--scene", "Other", "--frames", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("scene 'Other' is not in the build list (Demo)"));
}

TEST_F(SceneChoice, ASceneThatFailsToLoadPrintsTheLoaderErrorAndExitsWithOne) {
  // Two different failures: Missing is listed but has no file, while Broken has one that names an
  // unregistered component type.
  auto assets = assetsWith(R"(["Missing", "Broken"])",
                           {{"Broken", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchType"}]}]})"}});
  // Passes no --scene, so the run falls back on the first entry of the build list, which is
  // Missing.
  BinaryRun missing = run({"--headless", "--assets", assets.string(), "--frames", "1"});
  EXPECT_EQ(missing.exitCode, 1) << "the first scene of the build list is the default";
  EXPECT_THAT(missing.err, HasSubstr("Missing"));
  EXPECT_EQ(missing.out, "");

  BinaryRun broken = run({"--headless", "--assets", assets.string(), "--scene", "Broken", "--frames", "1"});
  EXPECT_EQ(broken.exitCode, 1);
  // The error must name both the file and the type, so that the fault can be found from the
  // message alone.
  EXPECT_THAT(broken.err, HasSubstr("Broken.json"));
  EXPECT_THAT(broken.err, HasSubstr("NoSuchType"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "prefs.json")) << "a refused scene writes no progress";
}

TEST_F(SceneChoice, ABadSettingsFileOrAssetsFolderExitsWithOne) {
  // Cut-off JSON: the file exists and can be read, but parsing it fails.
  write("assets/settings.json", "{ not json");
  BinaryRun bad = run({"--headless", "--assets", (dir / "assets").string(), "--frames", "1"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err, HasSubstr("settings.json"));

  BinaryRun none = run({"--headless", "--assets", (dir / "no-such-folder").string(), "--frames", "1"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_THAT(none.err, HasSubstr("no-such-folder"));
}

class DemoRun : public BinaryTest {};

TEST_F(DemoRun, TheDemoScenePrintsItsLogLinesExactly) {
  // Three copies half a second apart; the inactive object's reporter never starts.
  BinaryRun r = run({"--headless", "--scene", "Demo", "--frames", "150"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // At the default step 30 frames are half a second, so 150 frames last 2.5 s and the third copy
  // comes at 1.5 s. A fourth would be due at 2.0 s, well inside the run, so the exact list also
  // proves that spawning stops.
  EXPECT_THAT(r.outLines(), ElementsAre("demo ready", "spawned 1", "spawned 2", "spawned 3"));
}

TEST_F(DemoRun, SpawnedCopiesCarryTheTemplatesTreeAndAreRemovedAfterTheirLifetime) {
  // A call names an object by path, so probing with an operation nobody has tells whether the
  // object is there ("has no operation") or gone ("no object"). The first copy appears at 0.5 s
  // (frame 30) and is removed 0.75 s later (frame 75); the second appears at frame 60.
  auto script = write("probe.txt",
                      "40 call DemoBlock 1#DemoSpinner.Probe\n"
                      "40 call DemoBlock 1/Marker#DemoSpinner.Probe\n"
                      "80 call DemoBlock 1#DemoSpinner.Probe\n"
                      "80 call DemoBlock 2#DemoSpinner.Probe\n");
  // Frames count from 0, so 81 frames are needed for the calls at frame 80 to run.
  BinaryRun r = run({"--headless", "--scene", "Demo", "--frames", "81", "--input", script.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto lines = r.outLines();
  // The start line, three spawn or probe lines up to frame 40, the second spawn at frame 60 and
  // the two probes of frame 80. An extra or missing line would shift the indices below.
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[1], "spawned 1");
  EXPECT_THAT(lines[2], HasSubstr("has no operation 'Probe'"));
  // A different error from the one before: the child was found but has no spinner, which proves
  // that the copy brought its child along.
  EXPECT_THAT(lines[3], HasSubstr("object 'DemoBlock 1/Marker' has no DemoSpinner component"));
  EXPECT_EQ(lines[4], "spawned 2");
  // By frame 80 the first copy is gone, while the probe of the second one below still finds its
  // object.
  EXPECT_THAT(lines[5], HasSubstr("no object at 'DemoBlock 1'"));
  EXPECT_THAT(lines[6], HasSubstr("has no operation 'Probe'"));
}

TEST_F(DemoRun, WithoutHeadlessOrADisplayItNotesThereIsNoWindowAndRunsAnyway) {
  // These entries are bare names, not NAME=value pairs. The test relies on the run not seeing the
  // variables, as SDL could otherwise find a display or be told which video driver to use.
  BinaryRun r = run({"--scene", "Demo", "--frames", "2"}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  EXPECT_EQ(r.exitCode, 0);
  // The note goes to standard error although the run succeeds, so that stream is not expected to
  // be empty here.
  EXPECT_THAT(r.err, HasSubstr("no window"));
  EXPECT_THAT(r.outLines(), ElementsAre("demo ready"));
}

TEST_F(DemoRun, ALargerStepReachesTheSpawnsInFewerFrames) {
  // 0.1 s frames: the copies fall due at 0.5, 1.0 and 1.5 s of game time, all within 20 frames.
  BinaryRun r = run({"--headless", "--scene", "Demo", "--frames", "20", "--dt", "0.1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.outLines(), ElementsAre("demo ready", "spawned 1", "spawned 2", "spawned 3"));
}

class InputScriptRun : public BinaryTest {};

TEST_F(InputScriptRun, ABadLineIsReportedWithItsLineNumberBeforeTheRunStarts) {
  auto script = write("script.txt", "# warm-up\n5 back\n\n7 jump now\n");
  // No --frames is needed, because the run must be refused before its first frame.
  BinaryRun r = run({"--headless", "--scene", "Demo", "--input", script.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.err, HasSubstr("input: " + script.string() + ":4: unknown command 'jump'"));
  EXPECT_EQ(r.out, "") << "nothing may run before the script is accepted";

  BinaryRun missing = run({"--headless", "--scene", "Demo", "--input", (dir / "absent.txt").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_THAT(missing.err, HasSubstr("absent.txt"));
}

TEST_F(InputScriptRun, CallsRunAtTheirFrameAndFramesCountOnAcrossASceneLoad) {
  // The reporter counts its own updates: a call before frame 5's step sees 5 of them. The reload
  // asked at frame 10 is served at the end of that frame, so the new scene's first update is
  // frame 11 and a call at frame 12 sees one update.
  auto script = write("script.txt",
                      "12 call Reporter#DemoReporter.Report 2   # after the reload\n"
                      "5 call Reporter#DemoReporter.Report 1\n"
                      "10 call Reporter#DemoReporter.Reload\n"
                      "3 call Nobody#DemoReporter.Report 0\n"
                      "3 call Reporter#NoSuchType.Report 0\n"
                      "3 call Reporter#DemoReporter.Vanish\n"
                      "3 call Reporter#DemoSpinner.Report 0\n"
                      "4 call Reporter#DemoReporter.Report true\n");
  // The script is out of frame order on purpose; the calls still run by frame. 14 frames cover 0
  // to 13, enough for the last call at frame 12.
  BinaryRun r = run({"--headless", "--scene", "Demo", "--frames", "14", "--input", script.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto lines = r.outLines();
  // One start line, five failed calls, the first report, the reload, the second start and the
  // second report.
  ASSERT_EQ(lines.size(), 10u) << r.out;
  EXPECT_EQ(lines[0], "demo ready");
  // Failed calls are one error line each, naming the script line, and the run goes on.
  const std::pair<int, std::string> failures[] = {{4, "no object at 'Nobody'"},
                                                  {5, "'NoSuchType' is not a registered component type"},
                                                  {6, "Vanish"},
                                                  {7, "object 'Reporter' has no DemoSpinner component"},
                                                  {8, "Reporter#DemoReporter"}};
  for (std::size_t i = 0; i < std::size(failures); ++i) {
    EXPECT_EQ(lines[i + 1].rfind("input: line " + std::to_string(failures[i].first) + " (", 0), 0u) << lines[i + 1];
    EXPECT_THAT(lines[i + 1], HasSubstr(failures[i].second));
  }
  // Calls come before the frame's updates, so frames 0 to 4 have been counted.
  EXPECT_EQ(lines[6], "report 1 after 5 updates");
  EXPECT_EQ(lines[7], "reloading");
  EXPECT_EQ(lines[8], "demo ready");
  // The new reporter starts from zero while the frame number runs on: only frame 11 has updated
  // it.
  EXPECT_EQ(lines[9], "report 2 after 1 updates");
}

TEST_F(InputScriptRun, QuitEndsTheRunAfterItsFrame) {
  struct Case {
    const char* script;
    std::vector<std::string> lines;
  };
  // The quit stands before a call of the same frame, and that call still runs; the one at frame 8
  // does not. With no --frames given, the quit alone ends these runs.
  const Case cases[] = {
      {"7 quit\n7 call Reporter#DemoReporter.Report 7\n8 call Reporter#DemoReporter.Report 8\n",
       {"demo ready", "report 7 after 7 updates"}},
      // The game itself may ask to quit; the run stops after that frame too.
      {"3 call Reporter#DemoReporter.Quit\n4 call Reporter#DemoReporter.Report 4\n", {"demo ready", "quitting"}},
  };
  for (const auto& c : cases) {
    // Each round overwrites the same file, which is fine because the earlier run has ended.
    auto script = write("script.txt", c.script);
    BinaryRun r = run({"--headless", "--scene", "Demo", "--input", script.string()});
    EXPECT_EQ(r.exitCode, 0) << c.script << r.err;
    EXPECT_EQ(r.outLines(), c.lines) << c.script;
  }
}

TEST_F(InputScriptRun, TouchesTheBackKeyAndTiltReachTheGameInTheirFrame) {
  // The demo's input echo logs what Input shows it in each Update.
  auto script = write("script.txt",
                      "1 touch 0 began 10 20\n"
                      "2 touch 0 moved 15.5 20\n"
                      "3 touch 0 ended 15.5 20\n"
                      "3 back\n"
                      "4 tilt 0 -1 0\n"
                      "5 call Reporter#DemoReporter.Report 5\n");
  BinaryRun r = run({"--headless", "--scene", "Demo", "--frames", "6", "--input", script.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The movement is measured from the touch's previous position: 15.5 - 10 = 5.5 when it moves,
  // and 0 when it ends where it was. Frame 3 holds both the end of the touch and the back key, and
  // the touch is logged first.
  EXPECT_THAT(r.outLines(),
              ElementsAre("demo ready", "touch 0 began 10 20 moved by 0 0", "touch 0 moved 15.5 20 moved by 5.5 0",
                          "touch 0 ended 15.5 20 moved by 0 0", "back", "tilt 0 -1 0", "report 5 after 5 updates"));
}

TEST_F(InputScriptRun, ClickAndStickFailuresAreOneErrorLineEachAndTheRunGoesOn) {
  auto script = write("script.txt",
                      "1 click Canvas/Nothing/Here\n"
                      "1 stick 0.5 -0.5\n"
                      "1 stick release\n"
                      "3 call Reporter#DemoReporter.Report 3\n");
  BinaryRun r = run({"--headless", "--scene", "Demo", "--frames", "4", "--input", script.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto lines = r.outLines();
  // Guards front() and back() below, and makes sure they are two different lines.
  ASSERT_GE(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines.front(), "demo ready");
  EXPECT_EQ(lines.back(), "report 3 after 3 updates");
  // Click and stick are served by the UI when it is built in, and otherwise each leaves one error line.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    // The start and the report are left out of the loop, so everything between them must be an
    // input error about a click or a stick.
    EXPECT_EQ(lines[i].rfind("input: ", 0), 0u) << lines[i];
    EXPECT_TRUE(lines[i].find("click") != std::string::npos || lines[i].find("stick") != std::string::npos) << lines[i];
  }
  // Start and report plus at most one error for each of the three commands; a command that logged
  // twice could exceed this.
  EXPECT_LE(lines.size(), 5u) << r.out;
}

// Bytes of a script that are not UTF-8 (a Latin-1 editor, a binary file given by mistake) are
// escaped wherever the run quotes them; valid UTF-8 stays as it is.
TEST_F(InputScriptRun, BytesThatAreNotUtf8AreEscapedInTheLogAndTheErrors) {
  // Walks the text one character at a time and checks that each lead byte is followed by the
  // continuation bytes it announces.
  auto validUtf8 = [](const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
      // Plain char may be signed, and 0xc3 would then be negative and pass as ASCII in the next
      // line.
      const auto c = static_cast<unsigned char>(s[i]);
      // The leading bits give the length: 0xc3 >> 5 is 6, so two bytes; 0xe9 >> 4 is 14, so three.
      // A stray continuation byte such as 0x80 matches none and gives 0.
      const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      // Also catches a sequence cut off by the end of the text, before the loop below would read
      // past it.
      if (n == 0 || i + n > s.size()) return false;
      // Continuation bytes begin with the bits 10, so shifted right by 6 they give 2: 0xa9 does,
      // 0xff gives 3 and fails.
      for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
      i += n;
    }
    return true;
  };
  // c3 a9 is a complete two-byte character and is kept. e9 announces three bytes but ff cannot
  // continue it, so each of these two is escaped by itself.
  auto played = write("played.txt", "1 call Caf\xc3\xa9\xe9\xff#DemoReporter.Report\n");
  BinaryRun r = run({"--headless", "--scene", "Demo", "--frames", "3", "--input", played.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(validUtf8(r.out)) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Caf\xc3\xa9\\xe9\\xff#DemoReporter.Report"));

  // e9 80 starts like a three-byte character, but c3 begins a new one. Both bytes of the broken
  // start are escaped, and the valid c3 a9 after them must not be swallowed.
  auto bad = write("bad.txt", "1 \xe9\x80\xc3\xa9\n");
  r = run({"--headless", "--scene", "Demo", "--input", bad.string()});
  // Here the odd bytes are the command word itself, so the script is refused and the quote appears
  // on standard error, not in the log.
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(validUtf8(r.err)) << r.err;
  EXPECT_THAT(r.err, HasSubstr("unknown command '\\xe9\\x80\xc3\xa9'"));
}

}  // namespace
}  // namespace tri::test
