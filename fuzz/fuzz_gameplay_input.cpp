// An input script played into the gameplay scene through the runner, headless, for at most 240 frames.
#include <algorithm>

#include "FuzzSupport.h"
#include "app/Runner.h"
#include "app/InputScript.h"
#include "platform/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tri;
  std::string error;
  auto script = InputScript::parse(fuzz::text(data, size), "fuzz.txt", &error);
  if (!script) return 0;
  constexpr std::int64_t kFrames = 240;
  // Late commands are pulled into the window instead of being lost to it.
  for (auto& c : script->commands) c.frame %= kFrames;
  std::stable_sort(script->commands.begin(), script->commands.end(),
                   [](const InputCommand& a, const InputCommand& b) { return a.frame < b.frame; });
  Engine& e = fuzz::engine();
  test::resetGameFlags();
  if (!e.scenes().loadNow("Gameplay", &error)) __builtin_trap();
  Runner runner(e, std::move(*script));
  runner.run(kFrames, 1.0f / 30.0f);
  e.scenes().unload();
  return 0;
}
