/*
 * Turns the bytes of sound assets into AudioClip objects and writes samples back out as WAV.
 * Loading starts at loadAudioClipFile, which reads the whole file and picks a parser by the asset
 * name's suffix; a sound set loads its variants through the same function, one level deep. A clip
 * holds its audio in one of three ways: samples handed over at construction, encoded bytes decoded
 * by the first samples() call, or variants it delegates to. Failures travel as a null clip plus a
 * message in error.
 */
#include "platform/present/AudioClip.h"

#include "platform/core/FileRead.h"
#include "platform/present/AudioVorbis.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace tri {

// frames_ is declared before samples_, so it is computed while the samples argument is still full;
// swapping the two members would count a moved-from vector. Six samples in 2 channels give 3
// frames.
AudioClip::AudioClip(std::string name, std::string assetName, int sampleRate, int channels,
                     std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      assetName_(std::move(assetName)),
      sampleRate_(sampleRate),
      channels_(channels),
      frames_(channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0),
      samples_(std::move(samples)) {}

// Leaves samples_ empty; the two factories below use it and then fill in encoded_ or variants_.
AudioClip::AudioClip(std::string name, std::string assetName, int sampleRate, int channels, std::size_t frames)
    : name_(std::move(name)),
      assetName_(std::move(assetName)),
      sampleRate_(sampleRate),
      channels_(channels),
      frames_(frames) {}

std::shared_ptr<AudioClip> AudioClip::encodedVorbis(std::string name, std::string assetName, int sampleRate,
                                                    int channels, std::size_t frames,
                                                    std::vector<std::uint8_t> encoded) {
  // Plain new, because std::make_shared cannot reach the private constructor.
  std::shared_ptr<AudioClip> c(new AudioClip(std::move(name), std::move(assetName), sampleRate, channels, frames));
  c->encoded_ = std::move(encoded);
  return c;
}

std::shared_ptr<AudioClip> AudioClip::soundSet(std::string name, std::string assetName,
                                               std::vector<std::shared_ptr<const AudioClip>> variants) {
  // On a tie the first variant wins. samples() must choose by the same rule, or the rate and
  // channels reported here would describe another variant's data.
  const AudioClip* longest = nullptr;
  for (const auto& v : variants)
    if (!longest || v->length() > longest->length()) longest = v.get();
  std::shared_ptr<AudioClip> c(new AudioClip(std::move(name), std::move(assetName), longest ? longest->sampleRate() : 0,
                                             longest ? longest->channels() : 0, longest ? longest->frames() : 0));
  c->variants_ = std::move(variants);
  return c;
}

const std::vector<std::int16_t>& AudioClip::samples() const {
  // Delegates to the longest variant, which may itself decode on this call.
  if (!variants_.empty()) {
    const AudioClip* longest = variants_.front().get();
    for (const auto& v : variants_)
      if (v->length() > longest->length()) longest = v.get();
    return longest->samples();
  }
  // call_once lets concurrent first callers wait for a single decode; afterwards samples_ no
  // longer changes, so the returned reference can be read without a lock.
  if (!encoded_.empty()) std::call_once(decodeOnce_, [this] { samples_ = decodeVorbis(encoded_, frames_, channels_, assetName_); });
  return samples_;
}

// Divides in double and narrows at the end: 22050 frames at 44100 Hz give 0.5. A rate of 0, as in
// a set without variants, gives 0 instead of a division by zero.
float AudioClip::length() const {
  return sampleRate_ > 0 ? static_cast<float>(static_cast<double>(frames()) / sampleRate_) : 0.0f;
}

namespace {

// Builds the little-endian value byte by byte, so neither host byte order nor alignment matters.
// The caller must have checked that 4 bytes are readable.
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
bool tagIs(const std::uint8_t* p, const char* tag) {
  return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

// Walks the chunks first and judges the format afterwards, since the fields it needs may come in
// any chunk order. Unknown chunks are skipped.
std::shared_ptr<AudioClip> parseWav(std::span<const std::uint8_t> bytes, const std::string& assetName,
                                    std::string& error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    error = "audio: " + assetName + ": " + why;
    return nullptr;
  };
  if (bytes.size() < 12 || !tagIs(bytes.data(), "RIFF") || !tagIs(bytes.data() + 8, "WAVE"))
    return fail("not a RIFF/WAVE file");
  // The RIFF size may overstate what is there (a cut-off download); trust only the bytes we have.
  std::size_t end = std::min<std::size_t>(bytes.size(), 8 + static_cast<std::size_t>(u32(bytes.data() + 4)));

  bool haveFormat = false;
  std::uint16_t channels = 0, bits = 0, blockAlign = 0;
  std::uint32_t rate = 0;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  std::size_t pos = 12;
  while (pos + 8 <= end) {
    const std::uint8_t* h = bytes.data() + pos;
    std::size_t size = u32(h + 4);
    std::size_t body = pos + 8;
    // The loop condition keeps body at or below end, so the subtraction cannot wrap; comparing
    // sizes this way also avoids overflow in body + size.
    if (size > end - body) {
      if (tagIs(h, "data"))
        return fail("truncated: the data chunk holds " + std::to_string(size) + " bytes but only " +
                    std::to_string(end - body) + " are present");
      return fail("truncated chunk '" + std::string(reinterpret_cast<const char*>(h), 4) + "'");
    }
    if (tagIs(h, "fmt ")) {
      // The fields read below end at byte 16 of the chunk.
      if (size < 16) return fail("format chunk too short");
      const std::uint8_t* f = bytes.data() + body;
      std::uint16_t format = u16(f);
      channels = u16(f + 2);
      rate = u32(f + 4);
      blockAlign = u16(f + 12);
      bits = u16(f + 14);
      if (format == kFormatExtensible) {
        // The sub-format GUID starts with the plain format code.
        if (size < 40) return fail("extensible format chunk too short");
        format = u16(f + 24);
      }
      if (format != kFormatPcm)
        return fail("compressed audio (format " + std::to_string(format) + ") is not supported; use PCM");
      haveFormat = true;
    } else if (tagIs(h, "data")) {
      // Only a view into the caller's bytes; the samples are copied out below. A later data chunk
      // replaces an earlier one.
      data = bytes.subspan(body, size);
      haveData = true;
    }
    // A 5-byte chunk with its body at 20 puts the next header at 26. If the last chunk lacks its
    // pad byte, pos ends one past end, which the check below does not treat as truncation.
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  // One to seven leftover bytes matter only while a needed chunk is missing; after both were found
  // they are ignored.
  if (pos < end && (!haveFormat || !haveData)) return fail("truncated: the file ends inside a chunk header");
  if (!haveFormat) return fail("no format chunk");
  if (!haveData) return fail("no data chunk");
  if (channels < 1 || channels > 8) return fail(std::to_string(channels) + " channels; 1 to 8 are supported");
  if (rate < 1000 || rate > 384000) return fail("sample rate " + std::to_string(rate) + " Hz is out of range");
  if (bits != 8 && bits != 16) return fail(std::to_string(bits) + "-bit samples; 8 or 16 bits are supported");
  // 16-bit stereo needs 4. Passing this check also proves blockAlign is not zero, which the modulo
  // below relies on.
  if (blockAlign != channels * (bits / 8)) return fail("block size does not match channels and bits");
  if (data.size() % blockAlign != 0) return fail("truncated: the data ends inside a sample frame");

  std::vector<std::int16_t> samples;
  if (bits == 8) {
    samples.reserve(data.size());
    // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    for (std::uint8_t b : data) samples.push_back(static_cast<std::int16_t>((static_cast<int>(b) - 128) * 256));
  } else {
    samples.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
      samples.push_back(static_cast<std::int16_t>(u16(data.data() + i)));
  }
  std::string stem = std::filesystem::path(assetName).stem().string();
  return std::make_shared<AudioClip>(stem, assetName, static_cast<int>(rate), channels, std::move(samples));
}

// The header takes 44 bytes, and the RIFF size leaves out its own first 8, hence 36 + dataBytes:
// 100 samples make 200 data bytes, a RIFF size of 236 and 244 bytes in all. Two bytes per sample
// keep the data chunk even, so it needs no padding.
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples, int sampleRate, int channels) {
  std::vector<std::uint8_t> out;
  auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, kFormatPcm);
  put16(out, static_cast<std::uint32_t>(channels));
  put32(out, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second, then bytes per frame: 176400 and 4 for 44100 Hz stereo.
  put32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
  put16(out, static_cast<std::uint32_t>(channels * 2));
  put16(out, 16);
  putTag(out, "data");
  put32(out, dataBytes);
  for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

}  // namespace tri

namespace tri {

namespace {

// The size test comes first because the subtraction would wrap for a string shorter than tail.
// Case matters: "A.WAV" does not end with ".wav".
bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// NAME.sound.json: {"variants": ["NAME_1.wav", ...]}: plain file names in the set's own folder, so a
// set can neither reach outside assets/ nor hold another set.
std::shared_ptr<AudioClip> loadSoundSet(const std::filesystem::path& file, const std::string& assetName,
                                        const std::string& text, std::string& error) {
  // The false argument turns off exceptions, so bad JSON comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  auto it = j.find("variants");
  if (it == j.end() || !it->is_array() || it->empty() || it->size() > 64) {
    error = "field 'variants' must list 1 to 64 sound files";
    return nullptr;
  }
  std::string folder = std::filesystem::path(assetName).parent_path().generic_string();
  std::vector<std::shared_ptr<const AudioClip>> variants;
  for (const auto& v : *it) {
    if (!v.is_string()) {
      error = "field 'variants': every entry must be a file name";
      return nullptr;
    }
    std::string name = v.get<std::string>();
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "." || name == ".." || endsWith(name, ".sound.json") ||
        !(endsWith(name, ".wav") || endsWith(name, ".ogg"))) {
      error = "field 'variants': '" + name + "' must be a .wav or .ogg file in the same folder";
      return nullptr;
    }
    // For "audio/step.sound.json", the variant "step_1.wav" becomes "audio/step_1.wav".
    std::string variantAsset = folder.empty() ? name : folder + "/" + name;
    std::string why;
    // The suffix check above lets only .wav and .ogg through, so this call cannot come back into
    // loadSoundSet. One failed variant fails the whole set.
    auto clip = loadAudioClipFile(file.parent_path() / name, variantAsset, why);
    if (!clip) {
      error = "field 'variants': '" + name + "': " + why;
      return nullptr;
    }
    variants.push_back(std::move(clip));
  }
  std::string stem = std::filesystem::path(assetName).filename().string();
  // path::stem() would drop only ".json" and leave "step.sound". The caller has already matched
  // the suffix, so the name is long enough to cut.
  stem.erase(stem.size() - std::string_view(".sound.json").size());
  return AudioClip::soundSet(stem, assetName, std::move(variants));
}

}  // namespace

std::shared_ptr<AudioClip> loadAudioClipFile(const std::filesystem::path& file, const std::string& assetName,
                                             std::string& error) {
  std::string text;
  FileReadResult read = readRegularFile(file, std::size_t{64} << 20, text);
  if (!read.ok()) {
    error = read.message;
    return nullptr;
  }
  if (endsWith(assetName, ".sound.json")) return loadSoundSet(file, assetName, text, error);
  // A view into text, so it is valid only while text lives.
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const bool vorbis = endsWith(assetName, ".ogg");
  // The name decides, not the content: whatever does not end in ".ogg" goes to the WAV parser. In
  // the prefix removal below, 9 is the length of "audio: " plus that of ": ".
  auto clip = vorbis ? parseVorbis(bytes, assetName, error) : parseWav(bytes, assetName, error);
  // The assets cache names the file and the asset type around this message already.
  if (!clip && error.rfind("audio: " + assetName + ": ", 0) == 0) error.erase(0, 9 + assetName.size());
  return clip;
}

}  // namespace tri
