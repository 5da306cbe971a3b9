#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/AutoplayStyle.h"

namespace tri {

// What the player or a tool asked for on the command line. Unset optionals take their defaults
// when the run starts (they depend on the executable's place and the build list).
struct RunOptions {
  bool help = false;
  bool headless = false;
  bool autoplay = false;                         // the Autoplay player plays; excludes `input`
  AutoplayStyle autoplayStyle;                   // --autoplay=STYLE
  std::optional<std::string> scene;              // default: first scene of the build list
  std::int64_t frames = 600;                     // frames to run; >= 0
  float dt = 1.0f / 60.0f;                       // real seconds per frame; finite, > 0, <= 1
  std::optional<std::filesystem::path> dataDir;  // default: defaultDataDir()
  std::optional<std::filesystem::path> assets;   // default: defaultAssetsDir()
  std::uint64_t seed = 1;
  std::optional<std::filesystem::path> input;  // input script, see InputScript.h
  bool untilSaved = false;                     // end after the first frame that saved progress
  bool summary = false;                        // end with one line saying what the run came to
  // --renderer: the window's renderer, "full" or "primitives" (the plain one, for comparisons); unset:
  // viewer.renderer in settings.json, else full.
  std::optional<std::string> renderer;
  // --ad KEY=VALUE, in order: simulated advert readiness and results ("ads.primary.rewardedResult=Skipped").
  std::vector<std::pair<std::string, std::string>> adOverrides;
  // Whether --frames / --dt were given: a window runs until it is closed and on real time unless told;
  // an autoplay runs until it is done.
  bool framesGiven = false;
  bool dtGiven = false;
  // --screenshot FRAME:FILE, in order: the window's image after that frame, as PNG (window only).
  struct Screenshot {
    std::int64_t frame = 0;
    std::filesystem::path file;
  };
  std::vector<Screenshot> screenshots;
};

struct CommandLineResult {
  RunOptions options;
  std::string error;  // empty when the arguments were accepted
  bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name. Refuses unknown flags, missing values, values
// that are not numbers of the right kind or range, and flags given twice. "--help" anywhere wins.
CommandLineResult parseCommandLine(const std::vector<std::string>& args);

// The usage text, ending in a newline.
std::string usageText();

// The "assets" folder beside the running executable when it exists, else the source tree's.
std::filesystem::path defaultAssetsDir();

}  // namespace tri
