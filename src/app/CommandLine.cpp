/*
 * Turns the program's arguments into a RunOptions, builds the help text and finds the default
 * asset folder. parseCommandLine() splits each argument into a name and an optional inline value,
 * looks the name up in the kFlags table and hands the value to apply(), which checks it and stores
 * it in the options. An error travels back as a message string, where empty means success, and the
 * first one ends the parse. The options may then be partly filled, so a caller has to look at the
 * error before using them.
 */
#include "app/CommandLine.h"

#include <set>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/NumberText.h"

#ifndef TRIMORPH_SOURCE_ASSETS
// Used when the build defines no path of its own. It is relative, so it depends on the folder the
// program is started from.
#define TRIMORPH_SOURCE_ASSETS "assets"
#endif

namespace tri {
namespace {

// A new option needs an enumerator here, a row in kFlags, a case in apply() and its lines in
// usageText().
enum class Flag { Headless, Autoplay, Scene, Frames, Dt, DataDir, Assets, Seed, Input, Ad, Screenshot, UntilSaved, Summary, Renderer };

// One row of the option table. takesValue makes parseCommandLine() demand a value, inline or as
// the next argument. Without it an inline value is refused, except for --autoplay.
struct FlagInfo {
  const char* name;
  Flag flag;
  bool takesValue;
};

// The coarsest frame the game is played at: ten a second. Coarser, the controls ease past their
// targets within one frame (at one-second frames the bird flies off and never lands, and the run
// never ends).
constexpr float kMaxDt = 0.1f;

// The names carry their dashes because they are compared with the argument as typed. --help is not
// listed: parseCommandLine() handles it before any lookup.
constexpr FlagInfo kFlags[] = {
    {"--headless", Flag::Headless, false},
    {"--autoplay", Flag::Autoplay, false},
    {"--scene", Flag::Scene, true},
    {"--frames", Flag::Frames, true},
    {"--dt", Flag::Dt, true},
    {"--data-dir", Flag::DataDir, true},
    {"--assets", Flag::Assets, true},
    {"--seed", Flag::Seed, true},
    {"--input", Flag::Input, true},
    {"--ad", Flag::Ad, true},
    {"--screenshot", Flag::Screenshot, true},
    {"--until-saved", Flag::UntilSaved, false},
    {"--summary", Flag::Summary, false},
    {"--renderer", Flag::Renderer, true},
};

// Matches whole names only, so an abbreviation such as "--head" is unknown. The pointer leads into
// the constant table and stays valid for the whole run; null means no such option.
const FlagInfo* findFlag(std::string_view name) {
  for (const auto& f : kFlags)
    if (name == f.name) return &f;
  return nullptr;
}

// Applies one flag's value; an error message when the value does not fit.
std::string apply(RunOptions& o, const FlagInfo& info, const std::string& value) {
  const std::string quoted = "'" + printable(value, kMaxQuotedText) + "'";
  switch (info.flag) {
    case Flag::Headless:
      o.headless = true;
      return {};
    case Flag::Autoplay:
      o.autoplay = true;
      // The bare flag arrives here with an empty value, which parseAutoplayStyle() would reject as
      // an unknown word, so the default style is kept instead.
      if (!value.empty()) return parseAutoplayStyle(value, o.autoplayStyle);
      return {};
    case Flag::Scene:
      // A value can be present and still empty, as in "--scene=", because parseCommandLine()
      // checks only that one was given. The folder and file options below test for the same
      // reason.
      if (value.empty()) return "--scene needs a scene name";
      o.scene = value;
      return {};
    case Flag::Frames: {
      auto n = text::parseInteger<std::int64_t>(value);
      if (!n) return "--frames: " + quoted + " is not a whole number";
      if (*n < 0) return "--frames: " + quoted + " is negative; give 0 or more frames";
      o.frames = *n;
      // Lets an explicit --frames be told from the default, even when both are the same number.
      // dtGiven does the same for --dt.
      o.framesGiven = true;
      return {};
    }
    case Flag::Dt: {
      auto dt = text::parseFinite(value);
      if (!dt) return "--dt: " + quoted + " is not a finite number of seconds";
      // Written as "not above 0", so anything that fails the comparison is refused along with zero
      // and negatives. The 0.1 in the message is plain text and has to follow kMaxDt by hand.
      if (!(*dt > 0.0f) || *dt > kMaxDt)
        return "--dt: " + quoted + " is out of range; give seconds above 0 and at most 0.1";
      o.dt = *dt;
      o.dtGiven = true;
      return {};
    }
    case Flag::DataDir:
      if (value.empty()) return "--data-dir needs a folder";
      o.dataDir = value;
      return {};
    case Flag::Assets:
      if (value.empty()) return "--assets needs a folder";
      o.assets = value;
      return {};
    case Flag::Seed: {
      // Checked ahead of the unsigned parse so that "-5" is reported as negative and not merely as
      // no whole number.
      if (!value.empty() && value.front() == '-') return "--seed: " + quoted + " is negative; give 0 or more";
      auto n = text::parseInteger<std::uint64_t>(value);
      if (!n) return "--seed: " + quoted + " is not a whole number from 0 to 18446744073709551615";
      o.seed = *n;
      return {};
    }
    case Flag::Input:
      if (value.empty()) return "--input needs a file";
      o.input = value;
      return {};
    case Flag::UntilSaved:
      o.untilSaved = true;
      return {};
    case Flag::Summary:
      o.summary = true;
      return {};
    case Flag::Renderer:
      if (value != "full" && value != "primitives") return "--renderer: " + quoted + " is not full or primitives";
      o.renderer = value;
      return {};
    case Flag::Ad: {
      // Splits at the first '=', so the value may hold more of them or be empty: "a=b=c" gives key
      // "a" and value "b=c". Only the key must not be empty.
      auto eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return "--ad: " + quoted + " is not KEY=VALUE";
      o.adOverrides.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      return {};
    }
    case Flag::Screenshot: {
      // Splits at the first colon, so the file name may contain others: "120:shots/a:b.png" means
      // frame 120 and file "shots/a:b.png".
      auto colon = value.find(':');
      if (colon == std::string::npos || colon + 1 == value.size())
        return "--screenshot: " + quoted + " is not FRAME:FILE";
      auto n = text::parseInteger<std::int64_t>(value.substr(0, colon));
      if (!n || *n < 0) return "--screenshot: " + quoted + " does not start with a frame number (0 or more)";
      o.screenshots.push_back({*n, value.substr(colon + 1)});
      return {};
    }
  }
  // Reached only by a flag without a case above. The switch has no default, which lets a compiler
  // warn about an enumerator left out.
  return "internal: unhandled flag";
}

}  // namespace

std::string parseAutoplayStyle(const std::string& text, AutoplayStyle& style) {
  std::size_t start = 0;
  // The test is <= so that an empty word at the end is still looked at: for "tank," start becomes
  // 5, equal to the size, and the empty word is refused. For "fight,person" start goes 0, 6, 13
  // and the loop ends past the size of 12. Words ahead of a bad one have already been set in the
  // style.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string word = text.substr(start, comma - start);
    if (word == "fight") {
      style.fight = true;
    } else if (word == "tank") {
      style.fight = style.tank = true;
    } else if (word == "person") {
      style.fight = style.person = true;
    } else {
      return "--autoplay: '" + printable(word, kMaxQuotedText) + "' is no style; give fight, tank or person";
    }
    start = comma + 1;
  }
  return {};
}

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult result;
  // Help wins wherever it stands, even after a wrong option or in the place of a value, and leaves
  // every other option unread.
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      result.options.help = true;
      return result;
    }

  std::set<Flag> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // rfind with position 0 is a starts-with test. Only the first '=' splits, so "--ad=KEY=VALUE"
    // keeps "KEY=VALUE" as its value. Arguments without two dashes stay whole.
    if (name.rfind("--", 0) == 0) {
      if (auto eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    const FlagInfo* info = findFlag(name);
    if (!info) {
      const std::string shown = printable(name, kMaxQuotedText);
      result.error = name.rfind("-", 0) == 0 ? "unknown option '" + shown + "'" : "unexpected argument '" + shown + "'";
      return result;
    }
    // --ad and --screenshot may be given many times; everything else once.
    if (info->flag != Flag::Ad && info->flag != Flag::Screenshot && !seen.insert(info->flag).second) {
      result.error = std::string(info->name) + " is given more than once";
      return result;
    }
    std::string value;
    if (info->takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        // Steps over the value so that the loop does not read it as an option.
        value = args[++i];
      } else {
        result.error = std::string(info->name) + " needs a value";
        return result;
      }
    } else if (inlineValue && info->flag == Flag::Autoplay) {
      // The one flag with an optional value: the autoplay's style.
      value = *inlineValue;
      // apply() takes an empty value for the bare flag, so "--autoplay=" has to be caught here. A
      // style given as a separate word is not picked up: "--autoplay tank" ends with "tank" as an
      // unexpected argument.
      if (value.empty()) {
        result.error = "--autoplay= needs a style (fight, tank, person)";
        return result;
      }
    } else if (inlineValue) {
      result.error = std::string(info->name) + " takes no value";
      return result;
    }
    if (std::string e = apply(result.options, *info, value); !e.empty()) {
      result.error = e;
      return result;
    }
  }
  // Tested after the loop so that the order of the two options does not matter.
  if (result.options.autoplay && result.options.input)
    result.error = "--autoplay and --input both play the game; give one of them";
  return result;
}

// The limits and defaults here are plain text, such as the 0.1 of kMaxDt and the reaction, press
// rate and attempts from Autoplay.h. Changing one of those means changing its line here too.
std::string usageText() {
  return "usage: trimorph [--headless] [--autoplay[=STYLE]] [--scene NAME] [--frames N] [--dt SECONDS]\n"
         "                [--data-dir DIR] [--assets DIR] [--seed N] [--input FILE] [--until-saved]\n"
         "                [--summary] [--ad KEY=VALUE]... [--screenshot FRAME:FILE]...\n"
         "                [--renderer full|primitives] [--help]\n"
         "\n"
         "  --headless       run without a window (without a display, or in a build without the\n"
         "                   window, the game runs headless anyway)\n"
         "  --autoplay       let the game play itself from the menu through every mission; the run\n"
         "                   ends when the last mission is won (exit 0) or the player gives up (exit 1)\n"
         "  --autoplay=STYLE one or more of fight, tank, person, comma-separated: 'fight' never\n"
         "                   flies to a finish zone and wins by destroying every enemy; 'tank' fights\n"
         "                   in the tank; 'person' plays as a person could (a quarter-second reaction,\n"
         "                   wandering aim, at most 8 presses a second, only enemies in sight or on\n"
         "                   the minimap) and gives up after 3 lost attempts of one mission\n"
         "  --scene NAME     scene of the build list to start in (default: the first one)\n"
         "  --frames N       number of frames to run, 0 or more (default: 600 headless, 1,000,000\n"
         "                   with --autoplay, well beyond a whole game; a window runs until it is closed)\n"
         "  --dt SECONDS     time per frame, above 0 and at most 0.1 (default: 1/60 headless; a\n"
         "                   window uses the clock); coarser steps would leave the controls no\n"
         "                   frames to steer with\n"
         "  --data-dir DIR   folder of the saved preferences (default: the user's data folder)\n"
         "  --assets DIR     asset folder to run on (default: the one beside the program)\n"
         "  --seed N         seed of the random source, 0 or more (default: 1)\n"
         "  --input FILE     script of timed inputs to play; '<frame> quit saved' in it ends the run\n"
         "                   right after the next frame that saved progress\n"
         "  --until-saved    end the run right after the first frame that saved progress\n"
         "  --summary        end with one line: what was played, won and bought, and where the\n"
         "                   progress was saved\n"
         "  --ad KEY=VALUE   simulated adverts, over settings.json: ads.primary.defaultReady,\n"
         "                   ads.primary.rewardedReady, ads.secondary.interstitialReady,\n"
         "                   ads.secondary.rewardedLoaded (true/false); ads.primary.rewardedResult,\n"
         "                   ads.secondary.rewardedResult (Failed/Skipped/Finished)\n"
         "  --screenshot FRAME:FILE  write the window's image after frame FRAME to FILE as PNG\n"
         "                   (repeatable; needs the window); FILE appears whole or not at all; a\n"
         "                   frame the run never reaches is a warning, not a failure\n"
         "  --renderer full|primitives  the window's renderer: lit models, shadows, sky and effects\n"
         "                   (default), or plain primitives only\n"
         "  --help           print this text and exit\n"
         "\n"
         "exit status: 0 done; 1 the engine or the scene failed; 2 bad arguments or a bad input script;\n"
         "  3 progress could not be saved (data folder read-only, full, unreadable or used by another run);\n"
         "  4 the run reached --frames while it still waited for progress to be saved;\n"
         "  5 the run went as asked but a screenshot could not be written (missing folder, full disk)\n";
}

std::filesystem::path defaultAssetsDir() {
  std::error_code ec;
  // /proc/self/exe is Linux's link to the running program. Where it cannot be read, the error code
  // is set instead of an exception thrown, and the built-in path is used.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path beside = exe.parent_path() / "assets";
    // The folder must exist to be chosen; a failed check also reads as false and falls through to
    // the built-in path, which is returned without a check.
    if (std::filesystem::is_directory(beside, ec)) return beside;
  }
  return std::filesystem::path(TRIMORPH_SOURCE_ASSETS);
}

}  // namespace tri
