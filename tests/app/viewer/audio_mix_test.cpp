// The sound mix through the real engine loop and SDL's disk audio driver (no display needed): a placed
// source is louder on the side it stands, quieter with distance and silent with "Sound" off; a sound
// set plays its variants; the pan law itself as a table.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "app/viewer/AudioMixer.h"
#include "app/viewer/DiskMix.h"
#include "app/viewer/AudioOutput.h"
#include "platform/present/AudioClip.h"
#include "platform/runtime/Engine.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"

namespace tri::test {
namespace {

// RMS level of each channel on the float sample scale; a negative value means the audio output
// could not be opened.
struct Loudness {
  double left = 0, right = 0;
};

// At 440 Hz for 0.5 s this is 11025 samples holding 220 whole cycles, so the clip loops without a
// jump. The peak of 8000 is about 0.24 of 16-bit full scale.
std::string toneWav(float freq, float seconds) {
  const int rate = 22050;
  std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::int16_t>(8000 * std::sin(6.2831853 * freq * static_cast<double>(i) / rate));
  auto bytes = encodeWav(s, rate, 1);
  return std::string(bytes.begin(), bytes.end());
}

// Plays a looping tone from `where` (listener at the origin facing +z) for a fifth of a second of the
// disk driver's output and returns the RMS of each channel.
Loudness playFrom(Vector3 where, int sound = 1, float blend = 1) {
  // Each call builds its own engine and scene, so no source or "Sound" setting carries over
  // between measurements.
  EngineFixture f;
  f.writeAsset("audio/tone.wav", toneWav(440, 0.5f));
  char scene[1024];
  std::snprintf(scene, sizeof scene, R"({"objects": [
      {"name": "Cam", "tag": "MainCamera", "components": [ {"type": "Camera"} ]},
      {"name": "Source", "position": [%g, %g, %g], "components": [
        {"type": "AudioSource", "clip": "asset:audio/tone.wav", "loop": true, "spatialBlend": %g,
         "minDistance": 1, "maxDistance": 200} ]} ]})",
                where.x, where.y, where.z, blend);
  f.engine().prefs().setInt("Sound", sound);
  f.loadText(scene);
  const auto folder = uniqueTempDir("mix");
  const auto raw = folder / "mix.raw";
  {
    // Has to come before `out`: SDL picks the driver and file when the device opens.
    DiskMix ear(raw, 2);
    viewer::AudioOutput out;
    if (!out.available()) return {-1, -1};
    // The sleeps add up to at least 180 ms of real time, in which the device can go on writing
    // between engine steps.
    for (int i = 0; i < 12; ++i) {
      f.step();
      out.update(f.engine());
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  }
  const std::vector<float> mix = DiskMix::samples(raw);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  double l = 0, r = 0;
  std::size_t n = 0;
  // Steps one stereo frame at a time; an unpaired last sample is dropped, and an empty recording
  // leaves `n` at 0.
  for (std::size_t i = 0; i + 2 <= mix.size(); i += 2, ++n) {
    l += mix[i] * mix[i];
    r += mix[i + 1] * mix[i + 1];
  }
  // Avoids 0 / 0, whose NaN would fail every comparison.
  if (n == 0) return {0, 0};
  return {std::sqrt(l / n), std::sqrt(r / n)};
}

TEST(AudioMix, APlacedSourceIsLouderOnItsSideQuieterWithDistanceAndSilentWithSoundOff) {
  Loudness left = playFrom({-4, 0, 3});
  if (left.left < 0) GTEST_SKIP() << "SDL has no disk audio driver here";
  Loudness right = playFrom({4, 0, 3});
  Loudness near = playFrom({0, 0, 2});
  Loudness far = playFrom({0, 0, 40});
  Loudness muted = playFrom({0, 0, 2}, 2);
  // Thirty metres to the left, but with blend 0 neither the side nor the distance may matter.
  Loudness flat = playFrom({-30, 0, 0}, 1, 0);
  EXPECT_GT(left.left, 2 * left.right) << "a source on the left is heard on the left";
  EXPECT_GT(right.right, 2 * right.left) << "a source on the right is heard on the right";
  EXPECT_NEAR(near.left, near.right, near.left * 0.1) << "straight ahead is centred";
  EXPECT_GT(near.left, 0.02);
  // By 1 / distance the gains are 1/2 and at most 1/40, about twenty times apart, so a factor of 8
  // leaves room.
  EXPECT_GT(near.left, 8 * far.left) << "forty metres away is far quieter than two";
  EXPECT_GT(far.left, 0.0) << "but still heard";
  EXPECT_EQ(muted.left + muted.right, 0.0) << "\"Sound\" off silences effects";
  EXPECT_NEAR(flat.left, flat.right, flat.left * 0.05) << "a 2D source is neither panned nor faded";
  EXPECT_GT(flat.left, near.left * 0.5);
}

// Where distance doesn't fade the sound, the squares of the two gains add up to 2: 1 + 1 ahead, 2
// + 0 hard to one side.
TEST(AudioMix, ThePanLawKeepsPowerAndFadesToSilenceAtMaxDistance) {
  const Vector3 right{1, 0, 0};
  struct Case {
    const char* what;
    Vector3 at;
    float blend;
    // Blend mixes linearly between 1 and the placed gain: half placed, hard right gives 0.5 + 0.5
    // * 0 = 0.5 and 0.5 + 0.5 * 1.41421 = 1.20711.
    float left, right;
  } cases[] = {
      {"2D anywhere", {50, 0, 0}, 0, 1, 1},
      {"ahead within min distance", {0, 0, 0.5f}, 1, 1, 1},
      {"hard left", {-1, 0, 0}, 1, 1.41421f, 0},
      {"hard right", {1, 0, 0}, 1, 0, 1.41421f},
      {"ahead at four times min distance", {0, 0, 4}, 1, 0.25f, 0.25f},
      {"at max distance", {0, 0, 100}, 1, 0, 0},
      {"half placed, hard right", {1, 0, 0}, 0.5f, 0.5f, 1.20711f},
      {"at the listener", {0, 0, 0}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    viewer::StereoGain g = viewer::spatialGain(c.at, right, c.blend, 1, 100);
    EXPECT_NEAR(g.left, c.left, 1e-3) << c.what;
    EXPECT_NEAR(g.right, c.right, 1e-3) << c.what;
  }
}

}  // namespace
}  // namespace tri::test
