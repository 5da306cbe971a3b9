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

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"

using namespace tri;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

int tempFilesIn(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("prefs.json.tmp", 0) == 0;
  return n;
}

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
  void Start() override { Prefs::setInt("runs", Prefs::getInt("runs", 0) + 1); }
};

}  // namespace

TEST(PrefsStore, ValuesWrittenInOneRunAreSeenByTheNext) {
  TempDir dir;
  {
    PrefsStore store(dir.path);
    EXPECT_EQ(store.getInt("UserCash", 0), 0);
    EXPECT_EQ(store.getInt("Sound", 1), 1) << "each read names its own default";
    store.setInt("UserCash", 1500);
    store.setInt("UserCash", 2000);
    store.setInt("Bus2Status", 1);
    store.setInt("lowest", INT_MIN);
    store.setInt("highest", INT_MAX);
    store.setInt("", -7);
    EXPECT_EQ(store.getInt("UserCash", 0), 2000);
  }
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
    f.step(2);
    EXPECT_EQ(Prefs::getInt("runs", 0), run);
    EXPECT_TRUE(Prefs::hasKey("runs"));
    f.restartEngine();
  }
  EXPECT_EQ(PrefsStore(f.data).getInt("runs", 0), 3);
}

TEST(PrefsStore, AnUnreadableFileIsKeptAsBadAndTheStoreStartsFromDefaults) {
  const char* truncated = "{\n  \"UserCash\": 1500,\n  \"totalL";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"broken", "{\"UserCash\": 15 00}"},
      {"truncated", truncated},
      {"empty", ""},
      {"an array", "[1, 2]"},
      {"a number", "12"},
      {"a string value", R"({"UserCash": "1500"})"},
      {"a fraction", R"({"UserCash": 1.5})"},
      {"above int32", R"({"UserCash": 2147483648})"},
      {"below int32", R"({"UserCash": -2147483649})"},
      {"a boolean", R"({"Sound": true})"},
      {"null", R"({"Sound": null})"},
      {"a nested object", R"({"Sound": {"on": 1}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path / "prefs.json";
    writeText(file, c.text);
    writeText(dir.path / "prefs.json.bad", "an older broken file");

    LogCapture log;
    PrefsStore store(dir.path);
    EXPECT_EQ(store.getInt("UserCash", 0), 0);
    EXPECT_EQ(store.getInt("Sound", 1), 1);
    EXPECT_FALSE(store.hasKey("UserCash"));
    ASSERT_EQ(log.lines().size(), 1u) << log.dump();
    EXPECT_EQ(log.warnings(), 1);
    const std::string& line = log.lines()[0].text;
    const std::string head = "prefs: " + file.string() + " is unreadable (";
    const std::string tail = "); kept as prefs.json.bad, starting from defaults";
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    EXPECT_TRUE(line.size() > head.size() + tail.size() && line.ends_with(tail)) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readText(dir.path / "prefs.json.bad"), c.text) << "the newest broken file replaces the older one";

    store.setInt("Sound", 2);
    EXPECT_EQ(PrefsStore(dir.path).getInt("Sound", 1), 2) << "the store writes a sound file again";
    EXPECT_EQ(readText(dir.path / "prefs.json.bad"), c.text);
  }
}

TEST(PrefsStore, NothingIsCreatedBeforeTheFirstWrite) {
  TempDir root;
  const fs::path dir = root.path / "not" / "yet";
  PrefsStore store(dir);
  EXPECT_EQ(store.getInt("Music", 1), 1);
  EXPECT_FALSE(store.hasKey("Music"));
  EXPECT_FALSE(fs::exists(root.path / "not"));

  store.setInt("Music", 2);
  ASSERT_TRUE(fs::exists(dir / "prefs.json"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary left behind";
}

TEST(PrefsStore, AFailedWriteLogsOneErrorKeepsTheValueAndIsRetriedLater) {
  TempDir root;
  const fs::path blocker = root.path / "data";
  writeText(blocker, "a file where the data folder should be");
  const fs::path dir = blocker / "trimorph";

  LogCapture log;
  PrefsStore store(dir);
  store.setInt("UserCash", 500);
  EXPECT_EQ(store.getInt("UserCash", 0), 500);
  ASSERT_EQ(log.lines().size(), 1u) << log.dump();
  EXPECT_EQ(log.errors(), 1);
  EXPECT_EQ(log.countContaining("prefs: cannot write " + (dir / "prefs.json").string()), 1) << log.dump();

  // Setting the same value again must not be skipped as unchanged: the file never got it.
  fs::remove(blocker);
  log.clear();
  store.setInt("UserCash", 500);
  EXPECT_TRUE(log.lines().empty()) << log.dump();
  EXPECT_EQ(PrefsStore(dir).getInt("UserCash", 0), 500);
}

TEST(PrefsStore, DefaultDataFolderFollowsXdgThenHome) {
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
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/trimorph"},
      {std::nullopt, "/home/p", "/home/p/.local/share/trimorph"},
      {"", "/home/p", "/home/p/.local/share/trimorph"},
      {"relative/data", "/home/p", "/home/p/.local/share/trimorph"},
  };
  for (const auto& c : cases) {
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(defaultDataDir(), c.expected) << c.xdg.value_or("(unset)");
  }
  set("XDG_DATA_HOME", xdg);
  set("HOME", home);
}

TEST(PrefsStore, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewCompleteFile) {
  TempDir dir;
  // The child's progress, readable after it is killed: `started` is set before a write begins and
  // `done` after it returned, so the file may hold either while one write is in flight.
  struct Progress {
    std::atomic<int> started;
    std::atomic<int> done;
  };
  void* mem = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* progress = new (mem) Progress{};
  const fs::path file = dir.path / "prefs.json";

  Random pause(2024);
  int last = 0;
  int roundsWithWrites = 0;
  for (int round = 0; round < 200; ++round) {
    progress->started = last;
    progress->done = last;
    const pid_t parent = ::getpid();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only the store and _exit here: no test macros in the child.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(3);
      PrefsStore store(dir.path);
      int k = store.getInt("k", 0);
      if (k != progress->done.load()) ::_exit(2);
      for (int n = 0; n < 1000000; ++n) {
        progress->started = ++k;
        store.setInt("k", k);
        progress->done = k;
      }
      ::_exit(0);
    }
    // Let the writer finish 0 to 2 writes first so every round makes progress however slow the
    // machine, then kill it at a random moment of the writes that follow.
    const int waitFor = last + static_cast<int>(pause.next() % 3);
    bool stuck = false;
    for (int spins = 0; progress->done < waitFor && !stuck; ++spins) {
      stuck = spins > 100000 || ::waitpid(child, nullptr, WNOHANG) == child;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(pause.nextFloat() * 5000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(stuck) << "the writer made no progress or stopped in round " << round;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status)
                                     << " in round " << round;

    const int started = progress->started, done = progress->done;
    if (!fs::exists(file)) {
      ASSERT_EQ(done, 0) << "round " << round << ": the file vanished";
      continue;  // killed before its first write landed
    }
    const std::string text = readText(file);
    nlohmann::json doc;
    ASSERT_NO_THROW(doc = nlohmann::json::parse(text)) << "round " << round << ": " << text;
    ASSERT_TRUE(doc.is_object() && doc.contains("k") && doc["k"].is_number_integer()) << text;
    const int k = doc["k"].get<int>();
    ASSERT_TRUE(k == done || k == started)
        << "round " << round << ": file has " << k << ", the writer had done " << done << " and started " << started;
    ASSERT_GE(k, last) << "values never go back";
    ASSERT_LE(tempFilesIn(dir.path), 1) << "round " << round;
    ASSERT_FALSE(fs::exists(dir.path / "prefs.json.bad")) << "round " << round;
    roundsWithWrites += k > last;
    last = k;
  }
  ::munmap(mem, sizeof(Progress));
  EXPECT_GE(roundsWithWrites, 100) << "too few rounds saw a write land";
}
