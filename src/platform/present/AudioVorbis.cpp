// Ogg Vorbis through stb_vorbis, compiled here once. A file is checked when it is loaded (it opens,
// its channels, rate and length are in range) and decoded on first use: music is a minute or more,
// and decoding it in every headless run that loads a scene would cost more than the run.
#include "platform/present/AudioVorbis.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "platform/core/Log.h"
#include "platform/present/AudioClip.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tri {

namespace {
// Ten minutes of 48 kHz stereo: more than any clip of the game, and a bound on what a file can ask
// the decoder to allocate.
constexpr std::size_t kMaxSamples = std::size_t{10} * 60 * 48000 * 2;
}  // namespace

std::shared_ptr<AudioClip> parseVorbis(std::span<const std::uint8_t> bytes, const std::string& assetName,
                                       std::string& error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    error = "audio: " + assetName + ": " + why;
    return nullptr;
  };
  if (bytes.size() < 4 || bytes.size() > std::size_t{INT32_MAX}) return fail("not an Ogg Vorbis file");
  int err = 0;
  stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &err, nullptr);
  if (!v) return fail("not a readable Ogg Vorbis file (decoder error " + std::to_string(err) + ")");
  stb_vorbis_info info = stb_vorbis_get_info(v);
  unsigned int frames = stb_vorbis_stream_length_in_samples(v);
  stb_vorbis_close(v);
  if (info.channels < 1 || info.channels > 8) return fail(std::to_string(info.channels) + " channels; 1 to 8 are supported");
  if (info.sample_rate < 1000 || info.sample_rate > 384000)
    return fail("sample rate " + std::to_string(info.sample_rate) + " Hz is out of range");
  if (frames == 0) return fail("the stream holds no samples (or its length cannot be read)");
  if (static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels) > kMaxSamples)
    return fail("longer than ten minutes");
  std::string stem = std::filesystem::path(assetName).stem().string();
  return AudioClip::encodedVorbis(stem, assetName, static_cast<int>(info.sample_rate), info.channels, frames,
                                  std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<std::int16_t> decodeVorbis(const std::vector<std::uint8_t>& encoded, std::size_t frames, int channels,
                                       const std::string& assetName) {
  std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels), 0);
  int err = 0;
  stb_vorbis* v = stb_vorbis_open_memory(encoded.data(), static_cast<int>(encoded.size()), &err, nullptr);
  if (!v) {
    Debug::logError("audio: " + assetName + ": the Ogg Vorbis stream does not decode; it plays as silence");
    return out;
  }
  std::size_t done = 0;
  while (done < frames) {
    int want = static_cast<int>(std::min<std::size_t>(frames - done, 4096));
    int got = stb_vorbis_get_samples_short_interleaved(v, channels, out.data() + done * static_cast<std::size_t>(channels),
                                                       want * channels);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  stb_vorbis_close(v);
  if (done < frames)
    Debug::logWarning("audio: " + assetName + ": the stream ends " + std::to_string(frames - done) +
                      " frames early; the rest plays as silence");
  return out;
}

}  // namespace tri
