#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace tri {

// A sound loaded from a file under assets/: a RIFF/WAVE file (PCM, 8 or 16 bits, up to 8 channels), an
// Ogg Vorbis file (long clips and music; decoded on first use, so a headless run that never mixes it
// never pays for the decoding), or a sound set (NAME.sound.json: {"variants": ["a.wav", "b.wav"]}), of
// which the mixer plays one variant, picked at random, each time. Immutable once loaded (the lazy
// decoding is safe from any thread) and shared by every source that refers to it.
class AudioClip {
 public:
  AudioClip(std::string name, std::string assetName, int sampleRate, int channels, std::vector<std::int16_t> samples);
  // An Ogg Vorbis clip of `frames` frames, kept encoded until samples() is first asked for.
  static std::shared_ptr<AudioClip> encodedVorbis(std::string name, std::string assetName, int sampleRate,
                                                  int channels, std::size_t frames, std::vector<std::uint8_t> encoded);
  // A set of variants (at least one); it reports the rate, channels and samples of its longest variant.
  static std::shared_ptr<AudioClip> soundSet(std::string name, std::string assetName,
                                             std::vector<std::shared_ptr<const AudioClip>> variants);

  // The file's stem ("gunshot" for audio/gunshot.wav); what the audio log records.
  const std::string& name() const { return name_; }
  // The asset name it was loaded under ("audio/gunshot.wav").
  const std::string& assetName() const { return assetName_; }
  int sampleRate() const { return sampleRate_; }  // frames per second
  int channels() const { return channels_; }
  // Frames (one sample per channel each).
  std::size_t frames() const { return frames_; }
  // Seconds of playback at the clip's own rate.
  float length() const;
  // Interleaved signed 16-bit samples, frames() x channels() of them; 8-bit files are widened. An
  // encoded clip decodes here the first time (a stream that turns out damaged plays as silence after
  // one error line).
  const std::vector<std::int16_t>& samples() const;
  // The variants of a sound set; empty for a plain clip.
  const std::vector<std::shared_ptr<const AudioClip>>& variants() const { return variants_; }

 private:
  AudioClip(std::string name, std::string assetName, int sampleRate, int channels, std::size_t frames);
  std::string name_;
  std::string assetName_;
  int sampleRate_;
  int channels_;
  std::size_t frames_ = 0;
  std::vector<std::uint8_t> encoded_;
  std::vector<std::shared_ptr<const AudioClip>> variants_;
  mutable std::once_flag decodeOnce_;
  mutable std::vector<std::int16_t> samples_;
};

// Parses the bytes of a WAV file. Null with `error` set (naming `assetName` and what is wrong) for
// anything that is not a well-formed uncompressed PCM file, including a truncated one.
std::shared_ptr<AudioClip> parseWav(std::span<const std::uint8_t> bytes, const std::string& assetName,
                                    std::string& error);

// Encodes mono or interleaved 16-bit samples as a PCM WAV file (used to generate the game's sounds).
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples, int sampleRate, int channels);

}  // namespace tri

namespace tri {
// Parses the bytes of an Ogg Vorbis file: checks its header and length now, decodes when first mixed.
std::shared_ptr<AudioClip> parseVorbis(std::span<const std::uint8_t> bytes, const std::string& assetName,
                                       std::string& error);

// Asset loader for audio clips: reads `file` (at most 64 MiB) as WAV, Ogg Vorbis (".ogg") or a sound
// set (".sound.json", whose variants are plain files in the same folder).
std::shared_ptr<AudioClip> loadAudioClipFile(const std::filesystem::path& file, const std::string& assetName,
                                             std::string& error);
}  // namespace tri
