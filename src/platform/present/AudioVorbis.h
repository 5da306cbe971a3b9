#pragma once
// Ogg Vorbis decoding for AudioClip (stb_vorbis inside; nothing else sees it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tri {

// Decodes a whole Ogg Vorbis stream to interleaved 16-bit samples, exactly `frames` x `channels` of
// them: a stream that decodes shorter is padded with silence, a longer one cut, and one that does not
// decode at all is silence after one error line naming `assetName`.
std::vector<std::int16_t> decodeVorbis(const std::vector<std::uint8_t>& encoded, std::size_t frames, int channels,
                                       const std::string& assetName);

}  // namespace tri
