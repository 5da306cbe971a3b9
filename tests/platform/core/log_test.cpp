/*
 * Checks that each Debug call yields exactly one line of valid UTF-8, whatever bytes or length it
 * is given. LogCapture collects what the calls write, while printable(), the escaping and cutting
 * step, is tried directly on inputs paired with expected outputs. The last test joins the two by
 * logging raw bytes that no caller had escaped.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"

using namespace tri;

TEST(Log, EveryCallIsOneLineHoweverTheTextWasMade) {
  LogCapture log;
  Debug::log("complete");
  // A raw newline here would start a second, forged entry; written out as the visible text \x0a it
  // keeps the count below at three.
  Debug::logError("scene 'Gameplay\nerror: forged\x1b[31m'");
  Debug::logWarning(std::string(100000, 'x'));
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].text, "complete") << "plain lines are written exactly as given";
  EXPECT_EQ(log.lines()[1].text, "scene 'Gameplay\\x0aerror: forged\\x1b[31m'");
  EXPECT_EQ(log.lines()[2].text, std::string(kMaxLogLineBytes, 'x') + "...");
}

TEST(Log, PrintableEscapesControlBytesAndCutsLongText) {
  EXPECT_EQ(printable("a\tb\x7f"), "a\\x09b\\x7f");
  // The limit counts input bytes and leaves out the dots, so limit 3 can return six characters;
  // text of exactly 3 bytes gets no dots.
  EXPECT_EQ(printable("abcdef", 3), "abc...");
  EXPECT_EQ(printable("abc", 3), "abc");
  EXPECT_EQ(printable("caf\xc3\xa9"), "caf\xc3\xa9") << "UTF-8 text stays readable";
}

// Valid UTF-8 passes whole; every byte of anything else is written as \xNN, so a line is always
// valid UTF-8 and a cut never splits a character.
TEST(Log, PrintablePassesValidUtf8AndEscapesEveryOtherByte) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a\\x80b"},
      {"Latin-1 text", "caf\xe9", "caf\\xe9"},
      {"bytes never in UTF-8", "\xc0\xc1\xf5\xff", "\\xc0\\xc1\\xf5\\xff"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"a cut-off sequence", "ab\xe2\x82", "ab\\xe2\\x82"},
      {"a C1 control (CSI)",
       "\xc2\x9b"
       "31m",
       "\\xc2\\x9b"
       "31m"},
      {"the first character after the C1 range", "\xc2\xa0", "\xc2\xa0"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.what;
  EXPECT_EQ(printable("ab\xe2\x82\xac", 4), "ab...") << "the euro sign does not fit whole";
  EXPECT_EQ(printable("ab\xe2\x82\xac", 5), "ab\xe2\x82\xac");

  LogCapture log;
  // The byte \xe9 is escaped because the t after it is no continuation byte, while \xc3\xa9 forms
  // a whole character and passes.
  Debug::log("input: line 3 (10 click Canvas/\xff\xfe\xe9t\xc3\xa9)");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "input: line 3 (10 click Canvas/\\xff\\xfe\\xe9t\xc3\xa9)")
      << "the log's own guard catches a message that was not quoted";
}
