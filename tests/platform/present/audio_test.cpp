/*
 * Checks sound and particle playback through the logs that record each start, and the WAV reader
 * through hand-made bytes. The playback tests load a scene, call play or playOneShot, step game
 * time and compare isPlaying with the clip's or effect's duration. The WAV tests damage a good
 * file in one place at a time and require an error that names both the file and the fault, from
 * the asset loader and from a scene load alike.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/AudioClip.h"
#include "platform/present/AudioLog.h"
#include "platform/present/AudioSource.h"
#include "platform/present/ParticleLog.h"
#include "platform/present/ParticleSystem.h"
#include "platform/scene/Assets.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// Builds a mono clip of constant samples, since the tests depend on its length and not its sound:
// 0.5 s at 22050 Hz is 11025 samples. The bytes are returned as a string because writeAsset is
// given text.
std::string wavText(float seconds, int rate = 22050) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate), 1000);
  auto bytes = encodeWav(samples, rate, 1);
  return std::string(bytes.begin(), bytes.end());
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { f.writeAsset("audio/beep.wav", wavText(0.5f)); }
  test::EngineFixture f;
};

}  // namespace

TEST_F(AudioTest, PlaysAndOneShotsAreRecordedAndPlayingEndsAfterTheClipInGameTime) {
  f.loadText(R"({"objects": [
      {"name": "Gun", "components": [ {"type": "AudioSource", "clip": "asset:audio/beep.wav", "playOnAwake": false,
                                       "volume": 0.8} ]},
      {"name": "Music", "components": [ {"type": "AudioSource", "clip": "asset:audio/beep.wav", "loop": true} ]} ]})");
  auto& gun = *f.scene().findObject("Gun")->getComponent<AudioSource>();
  auto& music = *f.scene().findObject("Music")->getComponent<AudioSource>();
  // Music leaves playOnAwake out and still starts, so the default is on.
  ASSERT_EQ(AudioLog::entries().size(), 1u) << "only the playOnAwake source starts with the scene";
  EXPECT_EQ(AudioLog::entries()[0].objectPath, "Music");
  EXPECT_FALSE(gun.isPlaying());

  f.step();
  gun.play();
  // The scale multiplies the source's own volume: 0.8 * 0.5 gives the 0.4 checked below.
  gun.playOneShot(gun.clip, 0.5f);
  auto entries = AudioLog::entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].objectPath, "Gun");
  EXPECT_EQ(entries[1].clipName, "beep");
  EXPECT_FALSE(entries[1].oneShot);
  EXPECT_TRUE(entries[2].oneShot);
  EXPECT_FLOAT_EQ(entries[2].volume, 0.4f);
  EXPECT_NEAR(entries[2].time, Time::timeAsDouble(), 1e-9);

  // The clip plays 0.3 s, is held for 2 s of paused time, then plays 0.25 s more. That makes 0.55
  // s of game time, just past its 0.5 s length.
  f.stepSeconds(0.3f);
  EXPECT_TRUE(gun.isPlaying());
  Time::setTimeScale(0);
  f.stepSeconds(2.0f);
  EXPECT_TRUE(gun.isPlaying()) << "a paused game holds the sound";
  Time::setTimeScale(1);
  f.stepSeconds(0.25f);
  EXPECT_FALSE(gun.isPlaying()) << "0.5 s clip ends after 0.5 s of game time";
  EXPECT_TRUE(music.isPlaying()) << "a looping clip plays on";

  music.setEnabled(false);
  EXPECT_FALSE(music.isPlaying());
  // The four entries are Music at load, the gun's play, its one-shot, and this restart.
  music.setEnabled(true);
  EXPECT_EQ(AudioLog::count("beep"), 4) << "becoming enabled starts a playOnAwake source again";
}

TEST_F(AudioTest, SilentCallsSayWhyAndRecordNothing) {
  f.loadText(R"({"objects": [ {"name": "Off", "active": false, "components": [
                                {"type": "AudioSource", "clip": "asset:audio/beep.wav"} ]},
                              {"name": "Empty", "components": [ {"type": "AudioSource"} ]} ]})");
  auto& off = *f.scene().findPath("Off")->getComponent<AudioSource>();
  auto& empty = *f.scene().findObject("Empty")->getComponent<AudioSource>();
  // Created after the load, so the counts cover just the three calls below. Each of them logs a
  // line naming its object, but the null one-shot alone counts as an error.
  LogCapture log;
  off.play();
  empty.play();
  empty.playOneShot(nullptr);
  EXPECT_EQ(AudioLog::total(), 0u);
  EXPECT_EQ(log.countContaining("'Off'"), 1) << log.dump();
  EXPECT_EQ(log.countContaining("'Empty'"), 2) << log.dump();
  EXPECT_EQ(log.errors(), 1) << "a one-shot without a clip is a fault in the caller";
}

TEST_F(AudioTest, ParticleSystemsRecordStartsAndStopEmittingAfterTheirDuration) {
  f.loadText(R"({"objects": [ {"name": "Gun", "children": [ {"name": "Muzzle", "components": [
      {"type": "ParticleSystem", "duration": 0.2, "loop": false, "playOnAwake": false} ]} ]} ]})");
  auto& fx = *f.scene().findPath("Gun/Muzzle")->getComponent<ParticleSystem>();
  EXPECT_EQ(ParticleLog::total(), 0u);
  fx.play();
  EXPECT_TRUE(fx.isPlaying());
  EXPECT_EQ(ParticleLog::count("Gun/Muzzle"), 1);
  f.stepSeconds(0.3f);
  EXPECT_FALSE(fx.isPlaying());
  // Hides the parent and leaves Muzzle's own flag alone, so play has to look at the whole chain of
  // parents. The total stays at the one start recorded earlier.
  f.scene().findPath("Gun")->setActive(false);
  fx.play();
  EXPECT_EQ(ParticleLog::total(), 1u) << "an effect on a hidden object does not start";
}

TEST(WavFiles, MalformedFilesAreLoadErrorsNamingTheFile) {
  std::string good = wavText(0.1f);
  // Returns a copy with one byte replaced. In this header the format tag is at 20, the channel
  // count at 22 and the bits per sample at 34, low byte first, so one byte is enough to change
  // each.
  auto withByte = [&](std::size_t at, std::uint8_t v) {
    std::string s = good;
    s[at] = static_cast<char>(v);
    return s;
  };
  // The cut file loses 101 bytes of sample data, while the first 30 bytes end inside the format
  // chunk; both must be reported as truncated.
  struct Case {
    const char* name;
    std::string bytes;
    const char* expect;
  } cases[] = {
      {"cut", good.substr(0, good.size() - 101), "truncated"},
      {"header", good.substr(0, 30), "truncated"},
      {"empty", "", "not a RIFF/WAVE file"},
      {"text", "hello, this is not a sound file at all", "not a RIFF/WAVE file"},
      {"bits24", withByte(34, 24), "24-bit"},
      {"adpcm", withByte(20, 2), "compressed"},
      {"nochannels", withByte(22, 0), "0 channels"},
  };
  test::EngineFixture f;
  for (const auto& c : cases) {
    std::string asset = std::string("audio/") + c.name + ".wav";
    f.writeAsset(asset, c.bytes);
    std::string error;
    EXPECT_EQ(f.engine().assets().load<AudioClip>(asset, &error), nullptr) << c.name;
    EXPECT_NE(error.find(asset), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
  }
  // Relies on the cut.wav written by the loop above, and shows that a bad clip fails the whole
  // scene load.
  f.writeScene(
      "Test",
      R"({"objects": [ {"name": "S", "components": [ {"type": "AudioSource", "clip": "asset:audio/cut.wav"} ]} ]})");
  std::string sceneError = f.loadError("Test");
  EXPECT_NE(sceneError.find("audio/cut.wav"), std::string::npos) << sceneError;
}

TEST(WavFiles, EightBitAndPaddedChunksParseAndEveryCutIsRefused) {
  // 8-bit stereo with an odd-sized chunk before the data, which must be skipped with its pad byte.
  std::vector<std::uint8_t> w = {'R', 'I', 'F', 'F', 0,   0,   0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                 ' ', 16,  0,   0,   0,   1,   0,   2,   0,   0x40, 0x1F, 0,   0,   0x80, 0x3E,
                                 0,   0,   2,   0,   8,   0,   'L', 'I', 'S', 'T',  3,    0,   0,   0,    'a',
                                 'b', 'c', 0,   'd', 'a', 't', 'a', 4,   0,   0,    0,    0,   255, 128,  128};
  // The RIFF size leaves out its own 8-byte id and size: 60 bytes in all give 52, stored low byte
  // first.
  std::uint32_t riff = static_cast<std::uint32_t>(w.size() - 8);
  for (int i = 0; i < 4; ++i) w[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  std::string error;
  auto clip = parseWav(w, "audio/stereo8.wav", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frames(), 2u);
  // Unsigned 8-bit samples centre on 128 and are widened by (b - 128) * 256, so 0 becomes -32768,
  // 255 becomes 32512 and 128 becomes 0.
  EXPECT_EQ(clip->samples(), (std::vector<std::int16_t>{-32768, 32512, 0, 0}));
  // Covers each proper prefix, from no bytes up to one byte short, so a data chunk lacking its
  // last sample is refused too.
  for (std::size_t cut = 0; cut < w.size(); ++cut)
    EXPECT_FALSE(parseWav(std::span(w.data(), cut), "audio/stereo8.wav", error)) << "cut at " << cut;
}
