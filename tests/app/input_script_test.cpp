/*
 * Feeds script texts to InputScript::parse and checks either the commands it returns or the error
 * it writes. Single-line cases go through the helper below, which insists on exactly one command;
 * whole scripts are parsed in the tests themselves to check comment stripping, line numbers and
 * order. The refusal table wraps each bad line in good ones, so it also shows that one bad line
 * refuses the whole script. Nothing is played here: no scene, window or binary is involved.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/InputScript.h"

namespace tri {
namespace {

using ::testing::HasSubstr;
using K = InputCommand::Kind;

// Failures are added without ending the test, and an empty command is returned, so the caller's
// remaining expectations still run and report.
InputCommand only(std::string_view text) {
  std::string error;
  auto s = InputScript::parse(text, "t.txt", &error);
  if (!s) ADD_FAILURE() << text << ": " << error;
  // A refused line gets here too and adds a second failure; testing `s` first keeps a failed parse
  // from being dereferenced.
  if (!s || s->commands.size() != 1) {
    ADD_FAILURE() << text << ": expected one command";
    return {};
  }
  return s->commands[0];
}

TEST(InputScriptParsing, EachCommandReadsItsArguments) {
  // The path runs up to '#' although it holds a space, the operation ends at the next space, and
  // the last word becomes the argument.
  InputCommand c = only("12 call Canvas/Main Menu/Play#DemoReporter.Report 3");
  EXPECT_EQ(c.frame, 12);
  EXPECT_EQ(c.kind, K::Call);
  EXPECT_EQ(c.path, "Canvas/Main Menu/Play") << "paths may hold spaces";
  EXPECT_EQ(c.typeName, "DemoReporter");
  EXPECT_EQ(c.operation, "Report");
  EXPECT_EQ(c.arg.kind, ArgKind::Int);
  EXPECT_EQ(c.arg.i, 3);

  struct ArgCase {
    const char* line;
    ArgKind kind;
    bool b;
    int i;
    float f;
  };
  // The spelling picks the kind, not the value: "-7" is an Int, but "-1e2" is a Float although it
  // equals the whole number -100.
  const ArgCase args[] = {
      {"0 call A#T.Op", ArgKind::None, false, 0, 0},           {"0 call A#T.Op true", ArgKind::Bool, true, 0, 0},
      {"0 call A#T.Op false", ArgKind::Bool, false, 0, 0},     {"0 call A#T.Op -7", ArgKind::Int, false, -7, 0},
      {"0 call A#T.Op 0.25", ArgKind::Float, false, 0, 0.25f}, {"0 call A#T.Op -1e2", ArgKind::Float, false, 0, -100},
  };
  // All three value fields are checked in every case, so a parser that also filled `f` for "-7"
  // would fail.
  for (const auto& a : args) {
    InputCommand ac = only(a.line);
    EXPECT_EQ(ac.arg.kind, a.kind) << a.line;
    EXPECT_EQ(ac.arg.b, a.b) << a.line;
    EXPECT_EQ(ac.arg.i, a.i) << a.line;
    EXPECT_FLOAT_EQ(ac.arg.f, a.f) << a.line;
  }

  c = only("3 click Canvas/HUD/Pause Button");
  EXPECT_EQ(c.kind, K::Click);
  EXPECT_EQ(c.path, "Canvas/HUD/Pause Button");

  // A touch shares `values` with stick and tilt; its position may be fractional or negative.
  c = only("4 touch 1 moved 10.5 -20");
  EXPECT_EQ(c.kind, K::Touch);
  EXPECT_EQ(c.touchId, 1);
  EXPECT_EQ(c.phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(c.values.x, 10.5f);
  EXPECT_FLOAT_EQ(c.values.y, -20.0f);
  const std::pair<const char*, TouchPhase> phases[] = {{"began", TouchPhase::Began},
                                                       {"stationary", TouchPhase::Stationary},
                                                       {"ended", TouchPhase::Ended},
                                                       {"canceled", TouchPhase::Canceled}};
  for (const auto& [name, phase] : phases)
    EXPECT_EQ(only(std::string("0 touch 0 ") + name + " 1 1").phase, phase) << name;

  // -1 is the edge of the accepted range; the refusal table below has 2 as a value outside it.
  c = only("5 stick -1 0.5");
  EXPECT_EQ(c.kind, K::Stick);
  EXPECT_FLOAT_EQ(c.values.x, -1.0f);
  EXPECT_FLOAT_EQ(c.values.y, 0.5f);
  EXPECT_EQ(only("6 stick release").kind, K::StickRelease);

  c = only("7 tilt 0.1 -0.9 0");
  EXPECT_EQ(c.kind, K::Tilt);
  EXPECT_FLOAT_EQ(c.values.y, -0.9f);
  EXPECT_EQ(only("8 back").kind, K::Back);
  EXPECT_EQ(only("9 quit").kind, K::Quit);
  // Plain quit and "quit saved" share one kind, so only `afterSave` tells them apart.
  EXPECT_FALSE(only("9 quit").afterSave);
  c = only("9 quit saved");
  EXPECT_EQ(c.kind, K::Quit);
  EXPECT_TRUE(c.afterSave);
}

TEST(InputScriptParsing, CommentsBlankLinesAndLineEndingsAreIgnored) {
  std::string error;
  auto s = InputScript::parse(
      "# opening comment\r\n"
      "\r\n"
      "   \t\n"
      "2 back   # the back key\r\n"
      "\t3 call Player#Health.Damage 1.5\t# the '#' of the target is no comment\n"
      "4 quit",
      "t.txt", &error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->commands.size(), 3u);
  EXPECT_EQ(s->commands[0].line, 4);
  // The kept text has lost its comment, the blanks before it and the carriage return.
  EXPECT_EQ(s->commands[0].text, "2 back");
  EXPECT_EQ(s->commands[1].path, "Player");
  EXPECT_EQ(s->commands[1].typeName, "Health");
  EXPECT_FLOAT_EQ(s->commands[1].arg.f, 1.5f);
  EXPECT_EQ(s->commands[2].line, 6) << "the last line needs no newline";

  // An empty script is a success without commands, not an error. This assertion also guards the
  // dereference in the next line.
  ASSERT_TRUE(InputScript::parse("", "t.txt", &error));
  EXPECT_TRUE(InputScript::parse("", "t.txt", &error)->commands.empty());
}

TEST(InputScriptParsing, FramesAreSortedStablySoLinesOfOneFrameKeepFileOrder) {
  std::string error;
  auto s =
      InputScript::parse("9 call A#T.First\n2 back\n9 call A#T.Second\n0 quit\n9 call A#T.Third\n", "t.txt", &error);
  ASSERT_TRUE(s) << error;
  std::vector<std::pair<std::int64_t, int>> order;
  for (const auto& c : s->commands) order.emplace_back(c.frame, c.line);
  EXPECT_EQ(order, (std::vector<std::pair<std::int64_t, int>>{{0, 4}, {2, 2}, {9, 1}, {9, 3}, {9, 5}}));
}

TEST(InputScriptParsing, AMalformedLineIsRefusedWithItsLineNumberAndReason) {
  struct Bad {
    const char* line;
    const char* reason;
  };
  // Reasons are fragments of the message. The twenty-digit frame is too large for a 64-bit integer
  // and must be refused, not wrapped; "Back" shows that command names are case-sensitive.
  const Bad cases[] = {
      {"x back", "frame 'x' is not a whole number"},
      {"-1 back", "frame '-1' is not a whole number of 0 or more"},
      {"1.5 back", "frame '1.5'"},
      {"99999999999999999999 back", "frame '99999999999999999999'"},
      {"5", "a command is missing"},
      {"5 jump", "unknown command 'jump'"},
      {"5 Back", "unknown command 'Back'"},
      {"5 back now", "back takes no arguments"},
      {"5 quit 1", "quit takes nothing or 'saved'"},
      {"5 quit saved now", "quit takes nothing or 'saved'"},
      {"5 click", "click needs an object path"},
      {"5 call", "call needs <object path>#<Type>.<Operation>"},
      {"5 call Player.Damage", "has no '#'"},
      {"5 call Player#Health", "has no '.'"},
      {"5 call Player#.Damage", "is not <Type>.<Operation>"},
      {"5 call Player#Health.", "is not <Type>.<Operation>"},
      {"5 call Player#Health.Damage.More", "is not <Type>.<Operation>"},
      {"5 call #Health.Damage", "call needs"},
      {"5 call Player#Health.Damage 1 2", "at most one argument"},
      {"5 call Player#Health.Damage yes", "call argument 'yes'"},
      {"5 call Player#Health.Damage nan", "call argument 'nan'"},
      {"5 touch 0 began 1", "touch needs"},
      {"5 touch a began 1 1", "touch id 'a'"},
      {"5 touch -2 began 1 1", "touch id '-2'"},
      {"5 touch 0 pressed 1 1", "touch phase 'pressed'"},
      {"5 touch 0 began 1 y", "touch position 'y'"},
      {"5 stick 0.5", "stick needs"},
      {"5 stick 2 0", "stick deflection '2' is outside -1..1"},
      {"5 stick 0 inf", "stick deflection 'inf' is not a finite number"},
      {"5 stick release now", "stick release takes no further arguments"},
      {"5 tilt 0 0", "tilt needs <x> <y> <z>"},
      {"5 tilt 0 0 zero", "tilt 'zero' is not a finite number"},
  };
  for (const auto& c : cases) {
    std::string error;
    std::string text = "0 back\n# fine so far\n" + std::string(c.line) + "\n7 quit\n";
    EXPECT_FALSE(InputScript::parse(text, "play.txt", &error)) << c.line;
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    EXPECT_EQ(error.rfind("input: play.txt:3: ", 0), 0u) << c.line << " -> " << error;
    EXPECT_THAT(error, HasSubstr(c.reason)) << c.line;
  }
}

}  // namespace
}  // namespace tri
