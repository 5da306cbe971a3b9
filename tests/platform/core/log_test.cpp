#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"

using namespace tri;

TEST(Log, EveryCallIsOneLineHoweverTheTextWasMade) {
  LogCapture log;
  Debug::log("complete");
  Debug::logError("scene 'Gameplay\nerror: forged\x1b[31m'");
  Debug::logWarning(std::string(100000, 'x'));
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].text, "complete") << "plain lines are written exactly as given";
  EXPECT_EQ(log.lines()[1].text, "scene 'Gameplay\\x0aerror: forged\\x1b[31m'");
  EXPECT_EQ(log.lines()[2].text, std::string(kMaxLogLineBytes, 'x') + "...");
}

TEST(Log, PrintableEscapesControlBytesAndCutsLongText) {
  EXPECT_EQ(printable("a\tb\x7f"), "a\\x09b\\x7f");
  EXPECT_EQ(printable("abcdef", 3), "abc...");
  EXPECT_EQ(printable("abc", 3), "abc");
  EXPECT_EQ(printable("caf\xc3\xa9"), "caf\xc3\xa9") << "UTF-8 text stays readable";
}
