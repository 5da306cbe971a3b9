/*
 * Runs the real binary on a scripted flight that wins mission 1, then compares prefs.json, the
 * printed lines and the exit status. Each test puts the data folder into a chosen state first:
 * seeded, blocked, locked or absent. The run follows, and the file is read back afterwards; tests
 * that run more than once clear the folder where a leftover would disturb the next run. The last
 * tests turn to what comes from outside, checking that odd files are refused without hanging and
 * that quoted text is escaped and shortened.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/RunBinary.h"

namespace tri::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Must stay above kWinningRun, which copies it: globals of one source file are initialised in the
// order they are written, so swapping them would copy a string that is not built yet.
const std::string kFlight = std::string(TRIMORPH_SOURCE_ASSETS) + "/../tests/forms/scripts/bird_to_finish.txt";

// The scripted flight wins mission 1 and ends once the win is saved; 6000 frames only bound a run gone wrong.
const std::vector<std::string> kWinningRun = {"--headless", "--scene", "Gameplay", "--frames",
                                              "6000",       "--input", kFlight};

// Works on the data folder inside the test's own `dir`; tests seed it before a run and read it
// after.
class Progress : public BinaryTest {
 protected:
  fs::path prefs() const { return dir / "data" / "prefs.json"; }
  // Throws if the file is missing or is not JSON, which fails the test. Comparing parsed values
  // ignores layout and key order, so byte checks read the file directly.
  nlohmann::json saved() const { return nlohmann::json::parse(readWholeFile(prefs())); }
  void seed(const std::string& json) {
    fs::create_directories(dir / "data");
    write("data/prefs.json", json);
  }
  // Counts lines, not occurrences: a line holding the fragment twice adds one.
  int countLines(const BinaryRun& r, const std::string& fragment) const {
    int n = 0;
    for (const auto& l : r.outLines()) n += l.find(fragment) != std::string::npos;
    return n;
  }
};

TEST_F(Progress, AWonMissionIsSavedAndTheRunEndsOnTheSavedOutcome) {
  seed(R"({"UserCash": 100, "totalLevels": 1})");
  // A line long after the win would log an error if the run went on past the save.
  auto script = write("flight.txt", readWholeFile(kFlight) + "3000 call Nowhere#Text.Probe\n");
  // A copy is changed, so the shared list stays intact. Replacing the last element works only
  // while the script path is the last argument of kWinningRun.
  auto args = kWinningRun;
  args.back() = script.string();
  BinaryRun r = run(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.outLines(), ElementsAre("CurrentBus1", "complete", "ads: secondary: showed interstitial"));
  // The win adds 500 to the 100 already there and moves the open missions from 1 to 2.
  EXPECT_EQ(saved(), nlohmann::json::parse(R"({"UserCash": 600, "totalLevels": 2})"));
}

// The win's cash and unlock are one save: killed right before its rename the old state is all there
// is, right after it the new one, and never the cash without the unlock.
TEST_F(Progress, KilledAtTheSavesRenameTheFileHoldsTheOldOrTheNewCompleteState) {
  struct Case {
    const char* at;
    const char* expected;
  };
  const Case cases[] = {
      {"1:before", R"({"UserCash": 100, "totalLevels": 1})"},
      {"1:after", R"({"UserCash": 600, "totalLevels": 2})"},
  };
  // Null when the variable is unset. Options already set are extended, not replaced: "a=1" becomes
  // "a=1:verify_asan_link_order=0:detect_leaks=0".
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    // Spelled out with its layout so that the "before" case can compare bytes; equal JSON alone
    // would not show that the file had been rewritten.
    const std::string before = "{\n  \"UserCash\": 100,\n  \"totalLevels\": 1\n}\n";
    seed(before);
    BinaryRun r = run(kWinningRun, {std::string("LD_PRELOAD=") + TRIMORPH_KILL_AT_RENAME_LIB,
                                    std::string("TRIMORPH_TEST_KILL_AT_RENAME=") + c.at,
                                    // the preloaded library is not built with the sanitizers
                                    std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                        "verify_asan_link_order=0:detect_leaks=0"});
    // SIGKILL is 9, so this expects 137. Without this check the "after" case could pass on a run
    // that was never killed and simply saved as usual.
    EXPECT_EQ(r.exitCode, 128 + SIGKILL) << r.err;
    EXPECT_EQ(saved(), nlohmann::json::parse(c.expected)) << readWholeFile(prefs());
    if (std::string(c.at) == "1:before") {
      EXPECT_EQ(readWholeFile(prefs()), before) << "not a byte changed";
    }
    // Whatever the killed run left in the folder must not reach the next case.
    fs::remove_all(dir / "data");
  }
}

TEST_F(Progress, ARunWhoseProgressCannotBeSavedExitsWithThree) {
  // A data folder that cannot be created: the save fails with one error line.
  write("blocker", "a file where the data folder should be");
  // The parent of this folder is a regular file, so the folder cannot be created. runBinary is
  // called directly to pass a data folder other than the usual one.
  std::vector<std::string> args = {"--data-dir", (dir / "blocker" / "trimorph").string()};
  args.insert(args.end(), kWinningRun.begin(), kWinningRun.end());
  BinaryRun blocked = runBinary(args, dir);
  EXPECT_EQ(blocked.exitCode, 3) << blocked.err;
  EXPECT_THAT(blocked.err, HasSubstr("progress of this run could not be saved"));
  // One line for the whole run, however often a save is tried.
  EXPECT_EQ(countLines(blocked, "prefs: cannot save"), 1) << blocked.out;

  // A prefs.json that cannot be read is left alone: the run says so once, plays and does not save.
  fs::create_directories(prefs());
  // prefs.json is now a folder, so it exists but cannot be read as a file. The mission is still
  // won, and that unsaved win is what makes the status 3.
  BinaryRun unreadable = run(kWinningRun);
  EXPECT_EQ(unreadable.exitCode, 3) << unreadable.err;
  EXPECT_EQ(countLines(unreadable, "cannot be read (not a regular file)"), 1) << unreadable.out;
  EXPECT_EQ(countLines(unreadable, "complete"), 1) << "the game went on";
  EXPECT_TRUE(fs::is_directory(prefs()));
  // Needed before seeding again: a file cannot be written where a folder named prefs.json stands.
  fs::remove_all(dir / "data");

  // Another run owns the folder (here: this test holds its lock).
  seed(R"({"UserCash": 100})");
  // The lock is taken on the folder itself and lasts until the descriptor is closed, so it must
  // stay open across both runs below.
  int fd = ::open((dir / "data").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes a lock held elsewhere fail the test at once instead of hanging it.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  BinaryRun second = run(kWinningRun);
  EXPECT_EQ(second.exitCode, 3) << second.err;
  EXPECT_EQ(countLines(second, "prefs: another run is using"), 1) << second.out;
  EXPECT_EQ(saved(), nlohmann::json::parse(R"({"UserCash": 100})")) << "the owner's file is untouched";
  // Same lock, but no script and so no win: status 3 depends on lost progress, not on the lock
  // alone.
  BinaryRun idle = run({"--headless", "--scene", "Gameplay", "--frames", "30"});
  EXPECT_EQ(idle.exitCode, 0) << "a run that changed nothing lost nothing: " << idle.err;
  ::close(fd);
}

TEST_F(Progress, ARunThatNeverSavesBeforeItsFrameLimitExitsWithFour) {
  // No script plays, so nothing is won within 30 frames. The same run without --until-saved ends
  // with 0, as the idle run above shows.
  BinaryRun r = run({"--headless", "--scene", "Gameplay", "--frames", "30", "--until-saved"});
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_THAT(r.err, HasSubstr("reached --frames 30 while it still waited for progress to be saved"));
  EXPECT_FALSE(fs::exists(prefs()));
}

TEST_F(Progress, TheHelpTellsTheExitStatuses) {
  // These texts repeat the statuses tested above, so a changed number has to change in the help
  // too.
  BinaryRun r = run({"--help"});
  EXPECT_THAT(r.out, HasSubstr("3 progress could not be saved"));
  EXPECT_THAT(r.out, HasSubstr("4 the run reached --frames"));
  EXPECT_THAT(r.out, HasSubstr("--until-saved"));
}

// Two runs with the same scene, seed and script print the same lines and leave the same bytes.
TEST_F(Progress, TheSameSceneSeedAndScriptGiveTheSameLinesAndTheSamePrefsFile) {
  // The quit at frame 290 comes before the limit of 300, so the script ends this run.
  auto menuScript = write("menu.txt", "200 back\n290 quit\n");
  struct Case {
    const char* scene;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"Gameplay", {"--headless", "--scene", "Gameplay", "--frames", "6000", "--seed", "7", "--input", kFlight}},
      {"MBL", {"--headless", "--scene", "MBL", "--frames", "300", "--seed", "7", "--input", menuScript.string()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    std::string out[2], file[2];
    bool exists[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
      fs::remove_all(dir / "data");  // the same data folder path both times: messages may name it
      BinaryRun r = run(c.args);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      out[i] = r.out;
      // Recorded separately because a run may leave no file; the text then stays empty, and only
      // this flag tells a missing file from an empty one.
      exists[i] = fs::exists(prefs());
      if (exists[i]) file[i] = readWholeFile(prefs());
    }
    // Two empty outputs would also be equal, so the flight must have printed something for the
    // comparison to count.
    if (std::string(c.scene) == "Gameplay") {
      EXPECT_FALSE(out[0].empty());
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(exists[0], exists[1]);
    EXPECT_EQ(file[0], file[1]);
  }
}

class OutsideInput : public BinaryTest {};

TEST_F(OutsideInput, OnlyRegularFilesOfBoundedSizeAreRead) {
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so a plain open
  // would hang the run.
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  write("folder/x", "");
  // 17 × 1,048,576 = 17,825,792 bytes, one MiB above the limit. It is all '#', a mere comment to
  // the parser, so only the size can be the reason for refusal.
  std::string big(std::size_t{17} << 20, '#');
  auto large = write("large.txt", big);
  struct Case {
    std::string file;
    const char* says;
  };
  // /dev/zero never ends, so reading it to the end would never finish.
  const Case cases[] = {
      {"/dev/zero", "not a regular file"},
      {fifo.string(), "not a regular file"},
      {(dir / "folder").string(), "not a regular file"},
      {large.string(), "larger than 16 MiB"},
      {(dir / "missing.txt").string(), "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    BinaryRun r = run({"--headless", "--scene", "Gameplay", "--frames", "1", "--input", c.file});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("input: " + c.file + ": "));
    EXPECT_THAT(r.err, HasSubstr(c.says));
    EXPECT_EQ(r.out, "");
  }

  // settings.json as a FIFO must not block the start either.
  fs::create_directories(dir / "assets");
  // With real scenes in place, settings.json is the only thing wrong with this folder.
  fs::copy(fs::path(TRIMORPH_SOURCE_ASSETS) / "scenes", dir / "assets" / "scenes", fs::copy_options::recursive);
  ASSERT_EQ(::mkfifo((dir / "assets" / "settings.json").c_str(), 0600), 0);
  BinaryRun r = run({"--headless", "--assets", (dir / "assets").string(), "--frames", "1"});
  // Status 1, not the 2 of a bad input script: the assets are at fault here, not the command line.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("settings.json: cannot be read (not a regular file)"));
}

TEST_F(OutsideInput, QuotedTextFromOutsideIsEscapedAndCut) {
  const std::string longName(100000, 'x');
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Control characters must come out as visible text: a newline as \x0a, escape as \x1b, bell as
  // \x07. The doubled backslashes expect those four characters literally.
  const Case cases[] = {
      {{"--headless", "--scene", "Gameplay\nerror: forged\x1b[31m"}, "scene 'Gameplay\\x0aerror: forged\\x1b[31m'"},
      {{"--headless", "--scene", longName}, "scene 'xxxx"},
      {{"--fly\x1b[2J"}, "unknown option '--fly\\x1b[2J'"},
      {{"--frames", "1\n2"}, "--frames: '1\\x0a2' is not a whole number"},
      {{"--ad", "ads.primary.defaultReady=\x07"}, "not '\\x07'"},
      {{"--input", "no\nsuch"}, "input: no\\x0asuch: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    BinaryRun r = run(c.args);
    // Only non-zero, because the statuses differ: an unknown scene ends with 1, a bad option with
    // 2.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_THAT(r.err, HasSubstr(c.says));
    // If the newline in the scene name were printed raw, "error: forged" would begin a line of its
    // own and the full message would not fit in this first line.
    const std::string firstLine = r.err.substr(0, r.err.find('\n'));
    EXPECT_THAT(firstLine, HasSubstr(c.says)) << "the message is one line";
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);
    // Covers the message and whatever is printed after it; the 100,000-character name alone would
    // be far over.
    EXPECT_LT(r.err.size(), 4000u) << "long text is cut";
  }

  // Both targets are missing, so their names are quoted in the log on standard output while the
  // run goes on and ends with 0.
  auto script = write("odd.txt", "1 click Canvas/\x1b[31mNowhere\n2 call A#B\x1b.C\n");
  BinaryRun r = run({"--headless", "--scene", "Gameplay", "--frames", "5", "--input", script.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_THAT(r.out, HasSubstr("\\x1b[31mNowhere"));
}

}  // namespace
}  // namespace tri::test
