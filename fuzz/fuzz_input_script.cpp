// Input scripts as --input reads them.
#include "FuzzSupport.h"
#include "app/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto script = tri::InputScript::parse(tri::fuzz::text(data, size), "fuzz.txt", &error);
  // A refused script names its line; an accepted one is in frame order.
  if (!script && error.rfind("input: fuzz.txt:", 0) != 0) __builtin_trap();
  if (script)
    for (std::size_t i = 1; i < script->commands.size(); ++i)
      if (script->commands[i - 1].frame > script->commands[i].frame) __builtin_trap();
  return 0;
}
