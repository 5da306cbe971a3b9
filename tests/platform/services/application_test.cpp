/*
 * Checks the application services: which addresses may be opened and how they reach the desktop,
 * the quit request, the package identifier, and the graphics quality level. Address tests switch
 * headless mode, which is static state, so each sets the mode it needs before opening. The
 * identifier and quality names come from the JSON settings given to the engine fixture, which must
 * exist before they are read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "support/EngineFixture.h"

using namespace tri;

TEST(ApplicationUrl, OnlyHttpAndHttpsAddressesWithAHostAreAccepted) {
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://store.example.com/apps/details?id=com.trimorph.game", true},
      {"http://trimorph.example.com/privacy", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"https://example.com/?q=$(reboot);y|z&`id`", true},  // passed on as one argument, so harmless
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"example.com", false},
      {"https://", false},
      {"http://?x=1", false},
      {"http://user@/path", false},
      {"https://exa mple.com", false},
      {"https://example.com/\nsecond line", false},
      {"-https://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Application::isOpenableURL(c.url), c.accepted);
  }
  // Well formed but 9020 characters long, so length alone gets it refused.
  EXPECT_FALSE(Application::isOpenableURL("https://example.com/" + std::string(9000, 'a')));
}

TEST(ApplicationUrl, ARefusedAddressIsOneWarningAndOpensNothing) {
  Application::setHeadless(true);
  LogCapture log;
  EXPECT_FALSE(Application::openURL("ftp://example.com/file"));
  EXPECT_FALSE(Application::openURL("https://example.com/\nfake log line"));
  EXPECT_EQ(log.warnings(), 2) << log.dump();
  EXPECT_EQ(log.countContaining("open URL"), 0) << log.dump();
  // The control character is escaped, never written raw into the log.
  EXPECT_EQ(log.countContaining("\\x0afake log line"), 1) << log.dump();
}

TEST(ApplicationUrl, HeadlessAnAcceptedAddressIsOnlyLogged) {
  Application::setHeadless(true);
  LogCapture log;
  EXPECT_TRUE(Application::openURL("https://trimorph.example.com/privacy"));
  EXPECT_EQ(log.count("application: open URL 'https://trimorph.example.com/privacy' (headless: not opened)"), 1)
      << log.dump();
}

// With a stand-in xdg-open first on PATH: the address must arrive as the program's only argument,
// untouched, and nothing in it may run.
TEST(ApplicationUrl, WithADesktopTheAddressIsHandedToXdgOpenAsOneArgumentWithoutAShell) {
  auto dir = test::uniqueTempDir("xdg");
  struct Cleanup {
    std::filesystem::path dir;
    // Runs on every way out, including a failed ASSERT. The error_code overload reports failure
    // without throwing, which matters in a destructor.
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir};
  auto out = dir / "args.txt";
  // Exists only if a shell ran one of the touch commands embedded in the address.
  auto marker = dir / "pwned";
  {
    // The block closes the script before it is started; Linux refuses to execute a file still open
    // for writing.
    std::ofstream script(dir / "xdg-open");
    // Prints the argument count, then each argument, each followed by "|". Writing to a .tmp file
    // and renaming it means the waiting loop below never finds a half-written result.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string() << ".tmp' '"
           << out.string() << "'\n";
  }
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

  // ${IFS} would split the words in a shell while keeping the address itself free of spaces, which
  // could get it refused.
  std::string url =
      "https://example.com/?q=$(touch${IFS}" + marker.string() + ");`touch${IFS}" + marker.string() + "`&a='b'";
  Application::setHeadless(false);
  bool accepted = Application::openURL(url);
  // Mode and PATH are restored before the ASSERT, whose early return would otherwise leave them
  // changed for later tests.
  Application::setHeadless(true);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(accepted);

  // The program may finish after openURL returns, so this waits up to 500 times 10 ms, about 5
  // seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1|" + url + "|");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ApplicationQuit, QuitAsksTheRunningEngineToStop) {
  test::EngineFixture f;
  f.emptyScene();
  EXPECT_FALSE(f.engine().quitRequested());
  Application::quit();
  EXPECT_TRUE(f.engine().quitRequested());
}

TEST(ApplicationIdentifier, ComesFromTheBuildSettings) {
  test::EngineFixture f({"Test"}, R"({"build":{"packageIdentifier":"org.example.tri"}})");
  f.engine();
  EXPECT_EQ(Application::identifier(), "org.example.tri");
}

// The level belongs to each test's own engine, so every test starts from the starting level.
class Quality : public ::testing::Test {};

TEST_F(Quality, NamesComeFromSettingsAndAValidLevelIsKept) {
  test::EngineFixture f({"Test"}, R"({"quality":{"names":["Low","Mid","High"]}})");
  f.engine();
  EXPECT_EQ(GraphicsQuality::names(), (std::vector<std::string>{"Low", "Mid", "High"}));
  // Three names give levels 0 to 2.
  EXPECT_EQ(GraphicsQuality::getQualityLevel(), 2);  // the highest until chosen
  EXPECT_TRUE(GraphicsQuality::setQualityLevel(0));
  EXPECT_EQ(GraphicsQuality::getQualityLevel(), 0);
}

TEST_F(Quality, AnIndexOutsideTheNamesIsOneWarningAndTheLevelStays) {
  test::EngineFixture f;
  f.engine();
  ASSERT_EQ(GraphicsQuality::names().size(), 6u);
  // Moves off the starting level, 5 of 0 to 5, so a refused call that reset or clamped the level
  // would show. With six names, 6 is the first index past the end.
  ASSERT_TRUE(GraphicsQuality::setQualityLevel(2));
  for (int bad : {-1, 6, 1000, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(bad);
    LogCapture log;
    EXPECT_FALSE(GraphicsQuality::setQualityLevel(bad));
    EXPECT_EQ(GraphicsQuality::getQualityLevel(), 2);
    EXPECT_EQ(log.warnings(), 1) << log.dump();
    EXPECT_EQ(log.lines().size(), 1u) << log.dump();
  }
}

TEST_F(Quality, WithoutNamesEveryLevelIsRefused) {
  test::EngineFixture f({"Test"}, R"({"quality":{"names":null}})");
  f.engine();
  LogCapture log;
  EXPECT_TRUE(GraphicsQuality::names().empty());
  EXPECT_FALSE(GraphicsQuality::setQualityLevel(0));
  // With no names the level reads 0, not -1 as "last index" would give.
  EXPECT_EQ(GraphicsQuality::getQualityLevel(), 0);
  EXPECT_EQ(log.warnings(), 1);
}
