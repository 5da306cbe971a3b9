// WAV files as the audio clip loader parses them.
#include <span>

#include "FuzzSupport.h"
#include "platform/present/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto clip = tri::parseWav(std::span<const std::uint8_t>(data, size), "audio/fuzz.wav", error);
  if (clip) (void)clip->length();
  return 0;
}
