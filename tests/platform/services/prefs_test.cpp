/*
 * Checks how preferences carry over from run to run, and what happens when the file is bad, a save
 * fails, two runs share a folder or the game is killed. The store tests change values in a
 * throw-away folder, save, and open another store there to see what a later run would find. An
 * open store that may save holds its folder, so stores are closed by an inner scope or a reset
 * where the next one has to save. Engine tests let components write and rely on the frame end, a
 * scene load and the shutdown to save.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"

using namespace tri;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, the same
// as an empty file, so a caller that must tell the two apart checks for existence itself.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary that dies at the end of the statement, so the text is flushed and the
// file closed before a store opens it. The parent folder must exist already; a failed write is not
// reported.
void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

int tempFilesIn(const fs::path& dir) {
  int n = 0;
  // rfind with position 0 is a starts-with test: "prefs.json.tmp.dead01" counts, "prefs.json" and
  // "prefs.json.bad.1" do not.
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("prefs.json.tmp", 0) == 0;
  return n;
}

// Creates its folder on construction and removes it on destruction. Declare it before the stores
// that use it: locals are destroyed in reverse order, so the folder then outlives them. The
// removal takes an error code because an exception leaving a destructor would end the test
// program.
struct TempDir {
  fs::path path = test::uniqueTempDir("prefs");
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Counts the runs of the game: each scene start bumps a persisted counter, as the menu's rate counter does.
class RunCounter : public Behaviour {
 public:
  static void describe(Describe<RunCounter>&) {}
  // The default of 0 makes the first run store 1; every later run adds one to what the previous
  // run left behind.
  void Start() override { Prefs::setInt("runs", Prefs::getInt("runs", 0) + 1); }
};

}  // namespace

TEST(PrefsStore, ValuesWrittenInOneRunAreSeenByTheNext) {
  TempDir dir;
  {
    // The inner scope ends this store before the next one opens, so the values checked below can
    // only have come from the file.
    PrefsStore store(dir.path);
    EXPECT_EQ(store.getInt("UserCash", 0), 0);
    EXPECT_EQ(store.getInt("Sound", 1), 1) << "each read names its own default";
    store.setInt("UserCash", 1500);
    store.setInt("UserCash", 2000);
    store.setInt("Bus2Status", 1);
    store.setInt("lowest", INT_MIN);
    store.setInt("highest", INT_MAX);
    // The empty string is a key like any other and has to survive the round trip too.
    store.setInt("", -7);
    EXPECT_EQ(store.getInt("UserCash", 0), 2000);
    EXPECT_FALSE(fs::exists(store.file())) << "writes wait for the save";
    EXPECT_TRUE(store.save());
    EXPECT_EQ(store.saveCount(), 1);
    EXPECT_TRUE(store.save()) << "nothing left to save";
    EXPECT_EQ(store.saveCount(), 1) << "a save without changes does not touch the file";
  }
  // The capture starts before the store opens, so a complaint made while loading the file would be
  // caught as well.
  LogCapture log;
  PrefsStore next(dir.path);
  EXPECT_EQ(next.getInt("UserCash", 0), 2000);
  EXPECT_EQ(next.getInt("Bus2Status", 0), 1);
  EXPECT_EQ(next.getInt("lowest", 0), INT_MIN);
  EXPECT_EQ(next.getInt("highest", 0), INT_MAX);
  EXPECT_EQ(next.getInt("", 0), -7);
  EXPECT_TRUE(next.hasKey("Bus2Status"));
  EXPECT_FALSE(next.hasKey("Bus3Status"));
  EXPECT_EQ(next.getInt("Bus3Status", 0), 0);
  EXPECT_TRUE(log.lines().empty()) << log.dump();
  EXPECT_TRUE(nlohmann::json::parse(readText(next.file())).is_object());
}

TEST(Prefs, ACounterBumpedByAComponentSurvivesEngineRestarts) {
  TypeRegistry::add<RunCounter, Behaviour>("TestRunCounter");
  test::EngineFixture f;
  for (int run = 1; run <= 3; ++run) {
    f.emptyScene().createObject("Counter").addComponent<RunCounter>();
    // Two frames show that the counter goes up once per run and not once per frame: a bump in each
    // frame would give 2 in the first run instead of 1.
    f.step(2);
    EXPECT_EQ(Prefs::getInt("runs", 0), run);
    EXPECT_TRUE(Prefs::hasKey("runs"));
    f.restartEngine();
  }
  // Reads the file through a plain store after the last engine is gone, so the 3 cannot come from
  // values an engine still held in memory.
  EXPECT_EQ(PrefsStore(f.data).getInt("runs", 0), 3);
}

TEST(PrefsStore, ABrokenFileIsSetAsideUnderANewNameAndTheStoreStartsFromDefaults) {
  const char* truncated = "{\n  \"UserCash\": 1500,\n  \"totalL";
  struct Case {
    const char* what;
    std::string text;
  };
  // The first two and the last are not JSON at all, and neither is the empty text. The array, the
  // number and the string parse well but are not objects, so they hold no keys and count as broken
  // too.
  const Case cases[] = {
      {"broken", "{\"UserCash\": 15 00}"},
      {"truncated", truncated},
      {"empty", ""},
      {"an array", "[1, 2]"},
      {"a number", "12"},
      {"a string", R"("UserCash")"},
      {"control bytes", "{\"\x1b[31mUser\nCash\": 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path / "prefs.json";
    writeText(file, c.text);
    // Taking both "prefs.json.bad" and "prefs.json.bad.1" beforehand forces the store on to the
    // next free name, "prefs.json.bad.2".
    writeText(dir.path / "prefs.json.bad", "a file kept by an older version");
    writeText(dir.path / "prefs.json.bad.1", "an older broken file");

    LogCapture log;
    PrefsStore store(dir.path);
    EXPECT_EQ(store.getInt("UserCash", 0), 0);
    EXPECT_EQ(store.getInt("Sound", 1), 1);
    EXPECT_FALSE(store.hasKey("UserCash"));
    // An ASSERT, because the next lines index the first entry and must not run on an empty log.
    ASSERT_EQ(log.lines().size(), 1u) << log.dump();
    EXPECT_EQ(log.warnings(), 1);
    const std::string& line = log.lines()[0].text;
    const std::string head = "prefs: " + file.string() + " is not a valid preference file (";
    const std::string tail = "); kept as prefs.json.bad.2, starting from defaults";
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    // Between head and tail stands the reason the file was refused, whose wording is left open.
    // The strict size comparison only makes sure that it is not empty.
    EXPECT_TRUE(line.size() > head.size() + tail.size() && line.ends_with(tail)) << line;
    EXPECT_EQ(printable(line), line) << "no raw control byte of the file reaches the log";

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readText(dir.path / "prefs.json.bad.2"), c.text);
    EXPECT_EQ(readText(dir.path / "prefs.json.bad.1"), "an older broken file") << "an older one is never replaced";
    EXPECT_EQ(readText(dir.path / "prefs.json.bad"), "a file kept by an older version");

    store.setInt("Sound", 2);
    EXPECT_TRUE(store.save());
    EXPECT_EQ(PrefsStore(dir.path).getInt("Sound", 1), 2) << "the store writes a sound file again";
  }
}

// One value the store cannot hold costs that value only: the rest of the progress plays on, and the
// file stays exactly as it is until the game saves.
TEST(PrefsStore, AValueThatIsNoIntegerReadsAsUnsetAndEveryOtherKeyKeepsItsValue) {
  struct Case {
    const char* what;
    std::string value;
  };
  // The two int32 cases lie exactly one past the limits: 2147483647 + 1 and -2147483648 - 1. The
  // 30-digit number does not fit 64 bits either, so the JSON library can hold it only as a
  // floating-point value.
  const Case cases[] = {
      {"a string", R"("abc")"},       {"a number in a string", R"("1500")"},
      {"a fraction", "1.5"},          {"null", "null"},
      {"a boolean", "true"},          {"above int32", "2147483648"},
      {"below int32", "-2147483649"}, {"beyond 64 bits", "123456789012345678901234567890"},
      {"a list", "[1, 2]"},           {"an object", R"({"on": 1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path / "prefs.json";
    const std::string text = R"({"Bus2Status": 1, "totalLevels": 5, "UserCash": )" + c.value + "}";
    writeText(file, text);

    LogCapture log;
    {
      PrefsStore store(dir.path);
      EXPECT_TRUE(store.savesAllowed());
      EXPECT_EQ(store.getInt("UserCash", 0), 0);
      EXPECT_FALSE(store.hasKey("UserCash"));
      EXPECT_EQ(store.getInt("Bus2Status", 0), 1);
      EXPECT_EQ(store.getInt("totalLevels", 1), 5);
      ASSERT_EQ(log.lines().size(), 1u) << log.dump();
      EXPECT_EQ(log.warnings(), 1);
      EXPECT_THAT(log.lines()[0].text, ::testing::StartsWith("prefs: \"UserCash\" in " + file.string() + " holds "));
      EXPECT_THAT(log.lines()[0].text, ::testing::HasSubstr("not a 32-bit integer; it reads as unset"));

      EXPECT_TRUE(store.save()) << "nothing changed, nothing to save";
      EXPECT_EQ(store.saveCount(), 0);
      EXPECT_EQ(readText(file), text) << "the file is not rewritten before the game saves";
      // Counted while the store is open and allowed to save, so this also shows that holding the
      // folder adds no entry to it.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << "nothing set aside";

      // A save of another key keeps the bad value as it was, for whoever mends it by hand.
      store.setInt("Sound", 2);
      EXPECT_TRUE(store.save());
      auto doc = nlohmann::json::parse(readText(file));
      EXPECT_EQ(doc["Sound"], 2);
      EXPECT_EQ(doc["Bus2Status"], 1);
      EXPECT_EQ(doc["totalLevels"], 5);
      // Compares parsed values and not text, since a save may lay out the same value differently.
      EXPECT_EQ(doc["UserCash"], nlohmann::json::parse(c.value));
    }
    {
      PrefsStore store(dir.path);
      EXPECT_EQ(store.getInt("Sound", 1), 2);
      store.setInt("UserCash", 500);
      EXPECT_TRUE(store.save());
    }
    // The store just closed had opened the file with the bad value still in it. Its warning is
    // dropped here so that the empty log below speaks for the mended file alone.
    log.clear();
    PrefsStore mended(dir.path);
    EXPECT_EQ(mended.getInt("UserCash", 0), 500) << "the game's own value replaces the bad one";
    EXPECT_TRUE(log.lines().empty()) << log.dump();
  }

  // Every bad key is named once, however many; other keys, escaped, still make one line each.
  TempDir dir;
  // Here the control characters are written as JSON escapes, so the file itself is valid and they
  // appear only in the decoded key. Two keys are bad, the escaped one and "Sound", which gives the
  // two warnings expected below.
  writeText(dir.path / "prefs.json", "{\"\\u001b[31mUser\\nCash\": \"x\", \"Music\": 2, \"Sound\": null}");
  LogCapture log;
  PrefsStore store(dir.path);
  EXPECT_EQ(store.getInt("Music", 1), 2);
  EXPECT_EQ(store.getInt("Sound", 1), 1);
  ASSERT_EQ(log.warnings(), 2) << log.dump();
  EXPECT_EQ(log.countContaining("prefs: \"Sound\" in "), 1) << log.dump();
  for (const auto& line : log.lines()) EXPECT_EQ(printable(line.text), line.text) << "no raw control byte";

  // A value nested far beyond reason reads as unset like any other; it is not kept, since writing it
  // out would recurse through every bracket.
  TempDir deep;
  writeText(deep.path / "prefs.json",
            R"({"UserCash": 900, "junk": )" + std::string(200000, '[') + std::string(200000, ']') + "}");
  log.clear();
  {
    PrefsStore store(deep.path);
    EXPECT_EQ(store.getInt("UserCash", 0), 900);
    EXPECT_EQ(log.countContaining("prefs: \"junk\" in "), 1) << log.dump();
    store.setInt("Sound", 1);
    EXPECT_TRUE(store.save());
  }
  // Only "junk" is gone after the save: the good key beside it and the new one are both written.
  EXPECT_EQ(nlohmann::json::parse(readText(deep.path / "prefs.json")),
            nlohmann::json::parse(R"({"UserCash": 900, "Sound": 1})"));

  TempDir many;
  std::string all = "{";
  for (int i = 0; i < 100; ++i) all += "\"k" + std::to_string(i) + "\": true, ";
  writeText(many.path / "prefs.json", all + "\"kept\": 7}");
  log.clear();
  PrefsStore crowded(many.path);
  EXPECT_EQ(crowded.getInt("kept", 0), 7);
  EXPECT_LE(log.lines().size(), 10u) << "a file of bad values makes a handful of lines, not one per key";
  // Of the 100 bad keys 92 are summed up in one line, which leaves 8 to be named singly: 9 lines
  // in all, within the limit of 10 above.
  EXPECT_EQ(log.countContaining("92 more keys in"), 1) << log.dump();
}

// The arguments of getIntIn are the key, the default, the lowest and the highest value allowed. A
// stored value outside that range gives the default and is not moved to the nearest limit:
// "Quality" 7 with a range of 0 to 5 reads as 2, not 5.
TEST(PrefsStore, AValueOutsideWhatItsKeyMayHoldReadsAsTheDefaultWithOneWarningPerRun) {
  TempDir dir;
  writeText(dir.path / "prefs.json", R"({"totalLevels": 0, "Bus2Status": 2, "UnlockAllLevels": -1, "Quality": 7})");
  LogCapture log;
  {
    PrefsStore store(dir.path);
    for (int read = 0; read < 3; ++read) {
      EXPECT_EQ(store.getIntIn("totalLevels", 1, 1, INT_MAX), 1);
      EXPECT_EQ(store.getIntIn("Bus2Status", 0, 0, 1), 0);
      EXPECT_EQ(store.getIntIn("Quality", 2, 0, 5), 2);
    }
    EXPECT_EQ(store.getInt("totalLevels", 1), 0) << "the stored value itself is kept";
    EXPECT_EQ(store.getIntIn("UnlockAllLevels", 0, 0, 1), 0);
    EXPECT_EQ(store.getIntIn("Music", 1, 1, 2), 1) << "an absent key is its default, without a word";
    // Three keys were read three times each and "UnlockAllLevels" once, yet there are four
    // warnings, one per bad key. The absent "Music" adds none.
    EXPECT_EQ(log.warnings(), 4) << log.dump();
    // The wording of the range follows its limits: an upper limit of INT_MAX reads "1 or more",
    // two neighbouring values read "0 or 1", and a wider range reads "0 to 5".
    EXPECT_EQ(log.count("prefs: stored \"totalLevels\" 0 is outside what it may hold (1 or more); it reads as 1 "
                        "and the stored value is kept"),
              1)
        << log.dump();
    EXPECT_EQ(log.countContaining("prefs: stored \"Bus2Status\" 2 is outside what it may hold (0 or 1)"), 1);
    EXPECT_EQ(log.countContaining("prefs: stored \"Quality\" 7 is outside what it may hold (0 to 5)"), 1);
    store.setInt("totalLevels", 3);
    EXPECT_EQ(store.getIntIn("totalLevels", 1, 1, INT_MAX), 3);
  }
  log.clear();
  PrefsStore next(dir.path);
  EXPECT_EQ(next.getIntIn("Bus2Status", 0, 0, 1), 0);
  EXPECT_EQ(log.warnings(), 1) << "a new run says it again\n" << log.dump();
}

// Set-aside files beyond the few kept are removed oldest first, but only those that hold nothing a
// player could want back: a broken file with progress in it may be the only copy there is.
TEST(PrefsStore, SetAsideFilesThatMayHoldProgressAreNeverRemovedToMakeRoom) {
  TempDir dir;
  const std::string progress = "{\n  \"Bus2Status\": 1,\n  \"UserCash\": 4500,\n  \"totalL";
  // Four runs more than the number of files kept, so that several set-aside files have to go.
  const int runs = PrefsStore::kMaxSetAsideFiles + 4;
  for (int run = 1; run <= runs; ++run) {
    // Run 1 breaks the only copy of the progress; later ones break files that hold nothing.
    const std::string text = run == 1   ? progress
                             : run == 3 ? "[\"a\", 2]"
                             : run % 2  ? ""
                                        : "garbage " + std::to_string(run);
    writeText(dir.path / "prefs.json", text);
    LogCapture log;
    PrefsStore store(dir.path);
    // The number in the name keeps rising with the runs even after older files were removed; a
    // freed number is not handed out again.
    EXPECT_EQ(log.countContaining("kept as prefs.json.bad." + std::to_string(run)), 1) << log.dump();
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"prefs.json.bad.1"};
  // The progress file takes one of the kept places, so the newest kMaxSetAsideFiles - 1 fill the
  // rest. As runs is the maximum plus 4, the loop starts at 6, and files 2 to 5 are the ones
  // removed.
  for (int n = runs - PrefsStore::kMaxSetAsideFiles + 2; n <= runs; ++n)
    expected.push_back("prefs.json.bad." + std::to_string(n));
  std::sort(expected.begin(), expected.end());
  // Both lists are sorted as text, so it does not matter that "bad.10" comes before "bad.2". The
  // equality also shows that no prefs.json is left, since each broken one was moved away and
  // nothing was saved.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(readText(dir.path / "prefs.json.bad.1"), progress) << "the only copy of the progress is still there";

  // When every kept file may hold progress, none goes, however many there are.
  TempDir full;
  for (int run = 1; run <= runs; ++run) {
    // Each text is cut off after its first pair, for example {"UserCash": 100, in run 1, so each
    // file is broken but still shows a value a player could want back.
    writeText(full.path / "prefs.json", "{\"UserCash\": " + std::to_string(run) + "00,");
    PrefsStore store(full.path);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(full.path), fs::directory_iterator()), runs);
}

// A file that exists but cannot be read now may hold all the progress there is: it is neither moved nor
// saved over, and the run says so once.
TEST(PrefsStore, AFileThatCannotBeReadIsLeftAsItIsAndNeverSavedOver) {
  struct Case {
    const char* what;
    // Puts the obstacle at the path of the preference file. It returns nothing because a fatal
    // gtest assertion, as in the FIFO case, may stand only in a function returning void.
    std::function<void(const fs::path&)> make;
    const char* says;
  };
  // 5 MiB of spaces. Between braces they make a valid empty object, so the file can be refused
  // only for its size.
  const std::string big(std::size_t{5} << 20, ' ');
  // The FIFO has no writer, and an ordinary blocking open for reading would wait for one, so this
  // case would hang the test if the store opened the path that way.
  std::vector<Case> cases = {
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
      {"too large", [&](const fs::path& f) { writeText(f, "{" + big + "}"); }, "larger than 4 MiB"},
  };
  // Permissions do not stop root, so that case runs only for other users.
  if (::geteuid() != 0)
    cases.push_back({"not readable",
                     [](const fs::path& f) {
                       writeText(f, R"({"UserCash": 9000})");
                       fs::permissions(f, fs::perms::none);
                     },
                     "Permission denied"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path / "prefs.json";
    c.make(file);
    // The type is taken without following links and compared after the store has closed, which
    // shows that the entry was neither moved nor replaced by a regular file.
    const auto before = fs::symlink_status(file).type();

    LogCapture log;
    {
      PrefsStore store(dir.path);
      EXPECT_FALSE(store.savesAllowed());
      EXPECT_EQ(store.getInt("UserCash", 0), 0);
      store.setInt("UserCash", 500);
      EXPECT_EQ(store.getInt("UserCash", 0), 500) << "the run still plays with its changes";
      EXPECT_FALSE(store.save());
      EXPECT_FALSE(store.save());
      EXPECT_TRUE(store.hasUnsavedChanges());
      EXPECT_EQ(store.saveCount(), 0);
    }
    // Checked after the store is destroyed, so the two refused saves and the closing itself must
    // not have added a second line.
    ASSERT_EQ(log.lines().size(), 1u) << log.dump();
    EXPECT_EQ(log.warnings(), 1);
    EXPECT_THAT(log.lines()[0].text, ::testing::StartsWith("prefs: " + file.string() + " cannot be read ("));
    EXPECT_THAT(log.lines()[0].text, ::testing::HasSubstr(c.says));
    EXPECT_THAT(log.lines()[0].text,
                ::testing::EndsWith("it is left as it is and this run starts from defaults without saving"));

    EXPECT_EQ(fs::symlink_status(file).type(), before) << "left exactly where it was";
    int others = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) others += e.path() != file;
    EXPECT_EQ(others, 0) << "nothing set aside, no temporary";
    if (::geteuid() != 0 && std::string(c.what) == "not readable") {
      // The owner's rights come back first, because the new store needs them to read the value
      // that was there all along.
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(PrefsStore(dir.path).getInt("UserCash", 0), 9000) << "the progress is still there";
    }
  }
}

TEST(PrefsStore, NothingIsCreatedBeforeTheFirstWrite) {
  TempDir root;
  // Two levels are missing, so the first save has to create the whole chain. The checks look at
  // "not", the topmost missing folder, which would appear first.
  const fs::path dir = root.path / "not" / "yet";
  PrefsStore store(dir);
  EXPECT_EQ(store.getInt("Music", 1), 1);
  EXPECT_FALSE(store.hasKey("Music"));
  EXPECT_FALSE(fs::exists(root.path / "not"));

  store.setInt("Music", 2);
  EXPECT_FALSE(fs::exists(root.path / "not")) << "nor before the first save";
  EXPECT_TRUE(store.save());
  ASSERT_TRUE(fs::exists(dir / "prefs.json"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary left behind";
}

TEST(PrefsStore, AFailedSaveLogsOneErrorKeepsTheValuesAndIsRetriedAfterTheNextChange) {
  TempDir root;
  // A regular file stands where a parent folder is needed, so the folder below it cannot be
  // created. Unlike a permission, this stops root as well.
  const fs::path blocker = root.path / "data";
  writeText(blocker, "a file where the data folder should be");
  const fs::path dir = blocker / "trimorph";

  LogCapture log;
  // Held by pointer so that the store can be closed in the middle of the test, before the next one
  // opens the folder.
  auto owned = std::make_unique<PrefsStore>(dir);
  PrefsStore& store = *owned;
  store.setInt("UserCash", 500);
  EXPECT_FALSE(store.save());
  EXPECT_EQ(store.getInt("UserCash", 0), 500);
  // One refused save follows a new change and the next follows none; neither may log the same
  // failure again.
  store.setInt("totalLevels", 2);
  EXPECT_FALSE(store.save());
  EXPECT_FALSE(store.save());
  EXPECT_TRUE(store.hasUnsavedChanges());
  ASSERT_EQ(log.lines().size(), 1u) << "the same failure is told once, not once a frame\n" << log.dump();
  EXPECT_EQ(log.errors(), 1);
  EXPECT_EQ(log.countContaining("prefs: cannot save " + (dir / "prefs.json").string()), 1) << log.dump();

  // Setting a value again as it is must not be skipped as unchanged: the file never got it.
  fs::remove(blocker);
  log.clear();
  store.setInt("UserCash", 500);
  EXPECT_TRUE(store.save());
  EXPECT_FALSE(store.hasUnsavedChanges());
  EXPECT_TRUE(log.lines().empty()) << log.dump();
  // From here on the reference `store` must not be used. Closing the store lets `next` read from
  // the file what was saved after the obstacle went away.
  owned.reset();
  PrefsStore next(dir);
  EXPECT_EQ(next.getInt("UserCash", 0), 500);
  EXPECT_EQ(next.getInt("totalLevels", 0), 2);
}

// Writes two keys in one operation, as a mission win writes cash and the unlock; counts frames in "n".
class PairWriter : public Behaviour {
 public:
  static void describe(Describe<PairWriter>& d) { d.call("Write", &PairWriter::Write); }
  void Update() override { Write(); }
  // Takes its snapshot of the file between the two writes, so a store that saved on every write
  // would show "a" one ahead of "b". In the third frame, for example, "a" becomes 3 in memory
  // while the file must still hold 2 for both.
  void Write() {
    int n = Prefs::getInt("a", 0) + 1;
    Prefs::setInt("a", n);
    onDisk.push_back(fs::exists(file) ? readText(file) : "");
    Prefs::setInt("b", n);
    if (Prefs::getInt("b", 0) != n) readBack = false;
  }
  // Static because the engine owns the component while the test has to set the path and read the
  // results. These values outlive the scene and the engine, so a test that uses them sets the path
  // and clears the list first.
  inline static fs::path file;
  inline static std::vector<std::string> onDisk;  // prefs.json between the two writes
  // Goes to false at the first mismatch and stays there, so one check after the frames covers all
  // of them.
  inline static bool readBack = true;
};

// Requests the other scene in its first Update; in its Awake records what is on disk by then.
class LoadProbe : public Behaviour {
 public:
  static void describe(Describe<LoadProbe>&) {}
  void Awake() override { atAwake = fs::exists(PairWriter::file) ? readText(PairWriter::file) : ""; }
  void Update() override {
    // The second scene holds the same component; without this check it would ask for the load
    // again in its own Update.
    if (gameObject().scene().name() != "First") return;
    Prefs::setInt("beforeLoad", 1);
    SceneManager::loadScene("Second");
  }
  // Each Awake overwrites it. The first scene wakes before anything is saved and leaves it empty,
  // so text found here after the load comes from the second scene.
  inline static std::string atAwake;
};

TEST(Prefs, TheChangesOfAFrameAreSavedTogetherAtItsEndAndBeforeASceneLoad) {
  TypeRegistry::add<PairWriter, Behaviour>("TestPairWriter");
  TypeRegistry::add<LoadProbe, Behaviour>("TestLoadProbe");
  test::EngineFixture f({"First", "Second"});
  f.writeScene("First", R"({"objects": [{"name": "P", "components": [{"type": "TestLoadProbe"}]}]})");
  f.writeScene("Second", R"({"objects": [{"name": "P", "components": [{"type": "TestLoadProbe"}]}]})");
  PairWriter::file = f.data / "prefs.json";
  PairWriter::onDisk.clear();

  f.load("First");
  // One frame is enough: the first scene's Update writes the key and asks for the load, then the
  // save and the second scene's Awake follow within the same step.
  f.step();
  EXPECT_EQ(nlohmann::json::parse(LoadProbe::atAwake)["beforeLoad"], 1)
      << "the frame that asked for the load was saved before the next scene woke up";

  // The current scene is now "Second", so the writer is added there, beside a probe that no longer
  // does anything in its Update.
  f.scene().createObject("W").addComponent<PairWriter>();
  f.step(4);
  ASSERT_EQ(PairWriter::onDisk.size(), 4u);
  EXPECT_TRUE(PairWriter::readBack) << "reads see a write at once";
  for (std::size_t i = 0; i < PairWriter::onDisk.size(); ++i) {
    auto doc = nlohmann::json::parse(PairWriter::onDisk[i]);
    // Entry i was taken in frame i + 1 before its save, so it holds i. For entry 0 the file has
    // only "beforeLoad", and the default of 0 stands in for both keys.
    EXPECT_EQ(doc.value("a", 0), static_cast<int>(i)) << "mid-frame the file still holds the previous frame";
    EXPECT_EQ(doc.value("a", 0), doc.value("b", 0)) << "never one key of a frame without the other";
  }
  auto doc = nlohmann::json::parse(readText(PairWriter::file));
  EXPECT_EQ(doc["a"], 4);
  EXPECT_EQ(doc["b"], 4);

  // Quitting saves what the last frame's teardown changed.
  f.engine().scene().findPath("W")->getComponent<PairWriter>()->Write();
  // The direct Write above came after the four frames and outside the loop, so no frame end saves
  // it. Only the shutdown can bring the 5 to disk.
  f.restartEngine();
  EXPECT_EQ(nlohmann::json::parse(readText(PairWriter::file))["b"], 5);
}

TEST(PrefsStore, ASecondStoreOnTheFolderReadsButNeverSavesAndSaysSoOnce) {
  TempDir dir;
  {
    // Closed before `owner` opens, so that the folder is free and `owner` is the one allowed to
    // save.
    PrefsStore seed(dir.path);
    seed.setInt("UserCash", 100);
    ASSERT_TRUE(seed.save());
  }
  PrefsStore owner(dir.path);
  EXPECT_TRUE(owner.savesAllowed());
  LogCapture log;
  {
    PrefsStore second(dir.path);
    EXPECT_FALSE(second.savesAllowed());
    EXPECT_EQ(second.getInt("UserCash", 0), 100) << "it reads the saved progress";
    second.setInt("UserCash", 999);
    EXPECT_EQ(second.getInt("UserCash", 0), 999);
    EXPECT_FALSE(second.save());
    // A further change and a second refused save must not repeat the message: exactly one line is
    // expected below.
    second.setInt("totalLevels", 3);
    EXPECT_FALSE(second.save());
    EXPECT_TRUE(second.hasUnsavedChanges());
  }
  ASSERT_EQ(log.lines().size(), 1u) << log.dump();
  EXPECT_EQ(log.lines()[0].text, "prefs: another run is using " + dir.path.string() +
                                     "; this run reads the saved progress but will not save any");
  owner.setInt("Sound", 2);
  EXPECT_TRUE(owner.save());
  auto doc = nlohmann::json::parse(readText(owner.file()));
  // The file still has 100, so the 999 of the second store stayed in its own memory and the
  // owner's save did not pick it up.
  EXPECT_EQ(doc["UserCash"], 100);
  EXPECT_EQ(doc["Sound"], 2);
  EXPECT_FALSE(doc.contains("totalLevels"));
}

TEST(PrefsStore, TwoRunsThatFindNoFolderLetTheFirstSaverOwnIt) {
  TempDir root;
  const fs::path dir = root.path / "fresh";
  // Neither store creates the folder when it opens, so who owns it is settled only by the first
  // save.
  PrefsStore first(dir), second(dir);
  first.setInt("UserCash", 500);
  second.setInt("UserCash", 700);
  EXPECT_TRUE(first.save());
  LogCapture log;
  EXPECT_FALSE(second.save());
  EXPECT_EQ(log.countContaining("prefs: another run is using " + dir.string()), 1) << log.dump();
  EXPECT_EQ(nlohmann::json::parse(readText(first.file()))["UserCash"], 500);

  // A run that started on no folder never saves over what another run saved there meanwhile.
  TempDir other;
  const fs::path later = other.path / "fresh";
  // This store opens before any progress exists and so knows only defaults. By the time it saves,
  // the other run has closed and the folder is free again, so being able to take the folder is not
  // enough: the store also has to notice the file that appeared since it started.
  PrefsStore late(later);
  {
    PrefsStore earlier(later);
    earlier.setInt("UserCash", 1500);
    ASSERT_TRUE(earlier.save());
  }
  late.setInt("UserCash", 0);
  log.clear();
  EXPECT_FALSE(late.save());
  EXPECT_EQ(log.countContaining("saved progress in " + later.string() + " after this one started"), 1) << log.dump();
  EXPECT_EQ(nlohmann::json::parse(readText(later / "prefs.json"))["UserCash"], 1500);
  // `late` is still open at this point, which is what makes the check below tell whether its
  // refused save kept hold of the folder.
  PrefsStore next(later);
  EXPECT_TRUE(next.savesAllowed()) << "the run that refused to save does not keep the folder locked";
}

TEST(PrefsStore, OnlyTheOwnerRemovesTemporariesLeftByADeadRun) {
  TempDir dir;
  writeText(dir.path / "prefs.json.tmp.dead01", "{\"half");
  {
    PrefsStore owner(dir.path);
    // Nothing was set or saved, so opening the store is what clears the leftovers.
    EXPECT_EQ(tempFilesIn(dir.path), 0) << "no live run owns a temporary while the owner holds the lock";
    writeText(dir.path / "prefs.json.tmp.live01", "{\"being written");  // as if the owner were mid-save
    PrefsStore second(dir.path);
    EXPECT_EQ(tempFilesIn(dir.path), 1) << "the second run leaves the owner's temporary alone";
  }
}

TEST(PrefsStore, DefaultDataFolderFollowsXdgThenHome) {
  // Copies the value, because the pointer from getenv may not stay valid once the variable is
  // changed. An unset variable stays distinct from an empty one, so each can be put back as it
  // was.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  auto set = [](const char* name, const std::optional<std::string>& v) {
    if (v)
      ::setenv(name, v->c_str(), 1);
    else
      ::unsetenv(name);
  };
  struct Case {
    std::optional<std::string> xdg, home;
    fs::path expected;
  };
  // XDG_DATA_HOME counts only when it is an absolute path; unset, empty or relative values fall
  // back to .local/share under HOME. The application's own folder is added in both cases.
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/trimorph"},
      {std::nullopt, "/home/p", "/home/p/.local/share/trimorph"},
      {"", "/home/p", "/home/p/.local/share/trimorph"},
      {"relative/data", "/home/p", "/home/p/.local/share/trimorph"},
  };
  for (const auto& c : cases) {
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    // An EXPECT and not an ASSERT: a mismatch must not leave the test before the environment of
    // the whole process is restored.
    EXPECT_EQ(defaultDataDir(), c.expected) << c.xdg.value_or("(unset)");
  }
  set("XDG_DATA_HOME", xdg);
  set("HOME", home);
}

TEST(Prefs, AGameKilledAtAnyMomentLeavesTheOldOrTheNewCompleteStateOfAFrame) {
  // Registered here as well as in the frame test, since either may run alone in its process.
  TypeRegistry::add<PairWriter, Behaviour>("TestPairWriter");
  TempDir dir;
  // The child's progress, readable after it is killed: `started` is set before a frame begins and
  // `done` after it returned, so the file may hold either while one frame is in flight.
  struct Progress {
    std::atomic<int> started;
    std::atomic<int> done;
  };
  // Shared memory, because after a fork ordinary memory is copied on write and the parent would
  // not see what the child stores. The mapping stays readable in the parent after the child is
  // killed.
  void* mem = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* progress = new (mem) Progress{};
  const fs::path file = dir.path / "data" / "prefs.json";

  // A fixed seed gives the same waits and pauses in each run, though the exact point of the kill
  // still depends on scheduling.
  Random pause(2024);
  int last = 0;
  int roundsWithWrites = 0;
  for (int round = 0; round < 200; ++round) {
    // Both start from what the file held after the last round. The old values may differ from it
    // by one frame, when the kill fell between a save and the note that the frame was done.
    progress->started = last;
    progress->done = last;
    const pid_t parent = ::getpid();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only the engine and _exit here: no test macros in the child.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent died between the fork and the prctl call, its death signal would never come
      // and the game would run on alone. A changed parent id reveals that.
      if (::getppid() != parent) ::_exit(3);
      setLogSink([](LogLevel, const std::string&) {});
      EngineOptions o;
      o.assetsDir = TRIMORPH_SOURCE_ASSETS;
      o.dataDir = dir.path / "data";
      Engine engine(o);
      // The new run must load exactly what the parent read from the file. A mismatch ends the
      // child with code 2, which the parent reports as a game that stopped by itself.
      if (engine.prefs().getInt("a", 0) != progress->done.load()) ::_exit(2);
      engine.scenes().adopt(std::make_unique<Scene>("Kill", 0)).createObject("W").addComponent<PairWriter>();
      for (int n = 0; n < 1000000; ++n) {
        // The order matters: with "a" at 10, started becomes 11, the frame runs and saves, and
        // only then does done become 11. A kill in between leaves 10 or 11 in the file, and both
        // are accepted.
        progress->started = engine.prefs().getInt("a", 0) + 1;
        engine.frame(1.0f / 60.0f);
        progress->done = engine.prefs().getInt("a", 0);
      }
      ::_exit(0);
    }
    // Let the game finish 0 to 2 frames first so every round makes progress however slow the
    // machine, then kill it at a random moment of the frames that follow.
    const int waitFor = last + static_cast<int>(pause.next() % 3);
    bool stuck = false;
    for (int spins = 0; progress->done < waitFor && !stuck; ++spins) {
      // Gives up after about 100000 waits of at least 100 microseconds, that is 10 seconds or
      // more. waitpid with WNOHANG returns the child's id only if it has already ended, and 0
      // while it runs.
      stuck = spins > 100000 || ::waitpid(child, nullptr, WNOHANG) == child;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(pause.nextFloat() * 5000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Comes before the look at status: if the loop above already collected the child, the later
    // waitpid has nothing to report and status is still 0.
    ASSERT_FALSE(stuck) << "the game made no progress or stopped in round " << round;
    // The game must have died by the signal. Its own exits have the codes 0 for running out of
    // frames, 2 for a wrong loaded value and 3 for a lost parent.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game stopped by itself with status " << WEXITSTATUS(status) << " in round "
                                     << round;

    const int started = progress->started, done = progress->done;
    if (!fs::exists(file)) {
      // A missing file is fine only while no frame has finished in any round. Later rounds start
      // with done at the last saved value, so a file that disappears then fails here.
      ASSERT_EQ(done, 0) << "round " << round << ": the file vanished";
      continue;  // killed before its first save landed
    }
    const std::string text = readText(file);
    nlohmann::json doc;
    ASSERT_NO_THROW(doc = nlohmann::json::parse(text)) << "round " << round << ": " << text;
    ASSERT_TRUE(doc.is_object() && doc["a"].is_number_integer() && doc["b"].is_number_integer()) << text;
    const int k = doc["a"].get<int>();
    ASSERT_EQ(doc["b"].get<int>(), k) << "round " << round << ": half of a frame's changes landed: " << text;
    // started is either equal to done or one ahead of it, so the file may lag behind the frame in
    // flight but can never miss a finished one.
    ASSERT_TRUE(k == done || k == started)
        << "round " << round << ": file has " << k << ", the game had done " << done << " and started " << started;
    ASSERT_GE(k, last) << "values never go back";
    // A kill in the middle of a save can leave one temporary behind. The next round clears it when
    // its engine opens the store; without that they would pile up over the 200 rounds.
    ASSERT_LE(tempFilesIn(dir.path / "data"), 1) << "round " << round;
    // Counts the rounds that moved the file forward. A round that waited for one or two new frames
    // always counts, because a finished frame has been saved.
    roundsWithWrites += k > last;
    // Taken from the file and not from done, since the frame in flight may have been saved: with
    // done at 10 and 11 in the file, the next run has to start at 11.
    last = k;
  }
  ::munmap(mem, sizeof(Progress));
  EXPECT_GE(roundsWithWrites, 100) << "too few rounds saw a save land";
}
