#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tri {

// A sound loaded from a RIFF/WAVE file under assets/ (PCM, 8 or 16 bits, any channel count up to 8).
// Immutable once loaded and shared by every source that refers to it.
class AudioClip {
 public:
  AudioClip(std::string name, std::string assetName, int sampleRate, int channels, std::vector<std::int16_t> samples);

  // The file's stem ("gunshot" for audio/gunshot.wav); what the audio log records.
  const std::string& name() const { return name_; }
  // The asset name it was loaded under ("audio/gunshot.wav").
  const std::string& assetName() const { return assetName_; }
  int sampleRate() const { return sampleRate_; }  // frames per second
  int channels() const { return channels_; }
  // Frames (one sample per channel each).
  std::size_t frames() const { return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0; }
  // Seconds of playback at the clip's own rate.
  float length() const;
  // Interleaved signed 16-bit samples; 8-bit files are widened.
  const std::vector<std::int16_t>& samples() const { return samples_; }

 private:
  std::string name_;
  std::string assetName_;
  int sampleRate_;
  int channels_;
  std::vector<std::int16_t> samples_;
};

// Parses the bytes of a WAV file. Null with `error` set (naming `assetName` and what is wrong) for
// anything that is not a well-formed uncompressed PCM file, including a truncated one.
std::shared_ptr<AudioClip> parseWav(std::span<const std::uint8_t> bytes, const std::string& assetName,
                                    std::string& error);

// Encodes mono or interleaved 16-bit samples as a PCM WAV file (used to generate the game's sounds).
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples, int sampleRate, int channels);

}  // namespace tri

namespace tri {
// Asset loader for audio clips: reads `file` (at most 64 MiB) and parses it as WAV.
std::shared_ptr<AudioClip> loadAudioClipFile(const std::filesystem::path& file, const std::string& assetName,
                                             std::string& error);
}  // namespace tri
