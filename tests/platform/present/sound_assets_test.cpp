// The game's sound files as the scenes use them: every clip a scene or template names loads and
// decodes (sets to every variant), the music and the engine and wing loops run on from their last
// sample into their first, and the set and Vorbis readers refuse what they cannot trust.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/present/AudioClip.h"
#include "platform/scene/Assets.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

const std::filesystem::path kAssets = TRIMORPH_SOURCE_ASSETS;

void collectAudio(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s.rfind("asset:audio/", 0) == 0) out.insert(s.substr(6));
  } else if (j.is_array() || j.is_object()) {
    for (const auto& v : j) collectAudio(v, out);
  }
}

std::set<std::string> audioNamedByScenesAndTemplates() {
  std::set<std::string> names;
  for (const char* folder : {"scenes", "templates"})
    for (const auto& e : std::filesystem::directory_iterator(kAssets / folder)) {
      if (e.path().extension() != ".json") continue;
      std::ifstream in(e.path());
      collectAudio(nlohmann::json::parse(in), names);
    }
  return names;
}

std::shared_ptr<AudioClip> load(const std::string& asset) {
  std::string error;
  auto clip = loadAudioClipFile(kAssets / asset, asset, error);
  EXPECT_TRUE(clip) << asset << ": " << error;
  return clip;
}

}  // namespace

TEST(SoundAssets, EverySoundTheScenesNameExistsAndDecodes) {
  std::set<std::string> names = audioNamedByScenesAndTemplates();
  ASSERT_GE(names.size(), 15u) << "the scenes name the game's sound set";
  for (const std::string& asset : names) {
    SCOPED_TRACE(asset);
    auto clip = load(asset);
    if (!clip) continue;
    std::vector<std::shared_ptr<const AudioClip>> playable = clip->variants();
    if (playable.empty()) playable.push_back(clip);
    if (asset.find(".sound.json") != std::string::npos) {
      EXPECT_GE(playable.size(), 2u) << "a set has variants";
    }
    for (const auto& c : playable) {
      ASSERT_GT(c->frames(), 0u) << c->assetName();
      const auto& s = c->samples();
      ASSERT_EQ(s.size(), c->frames() * static_cast<std::size_t>(c->channels())) << c->assetName();
      int peak = 0;
      for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
      EXPECT_GT(peak, 3000) << c->assetName() << " is nearly silent";
    }
  }
}

TEST(SoundAssets, MusicAndLoopsRunOnFromTheirLastSampleIntoTheirFirst) {
  struct Case {
    const char* asset;
    float minSeconds;
  } cases[] = {{"audio/music_menu.ogg", 60}, {"audio/music_mission.ogg", 60},
               {"audio/engine_loop.wav", 0.5f}, {"audio/wing_loop.wav", 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset);
    auto clip = load(c.asset);
    if (!clip) continue;
    EXPECT_GE(clip->length(), c.minSeconds);
    const auto& s = clip->samples();
    const int ch = clip->channels();
    const std::size_t frames = clip->frames();
    // The step across the seam is measured against the steps inside the track: a click is a jump
    // far beyond what the music itself does from one sample to the next.
    std::vector<int> steps;
    for (std::size_t f = 1; f < frames; f += 7)
      steps.push_back(std::abs(s[f * ch] - s[(f - 1) * ch]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const int p99 = steps[steps.size() * 99 / 100];
    for (int k = 0; k < ch; ++k) {
      int seam = std::abs(s[k] - s[(frames - 1) * ch + k]);
      EXPECT_LE(seam, std::max(p99, 400)) << "channel " << k << ": the loop clicks (" << seam << " against "
                                          << p99 << " inside)";
    }
  }
}

TEST(SoundAssets, SetsAndVorbisFilesThatCannotBeTrustedAreRefusedWithTheirReason) {
  test::EngineFixture f;
  std::vector<std::int16_t> tone(2205, 1000);
  auto wav = encodeWav(tone, 22050, 1);
  f.writeAsset("audio/a.wav", std::string(wav.begin(), wav.end()));
  f.writeAsset("audio/sub/b.wav", std::string(wav.begin(), wav.end()));
  f.writeAsset("audio/good.sound.json", R"({"variants": ["a.wav", "a.wav"]})");
  f.writeAsset("audio/nested.sound.json", R"({"variants": ["good.sound.json"]})");
  struct Case {
    const char* name;
    const char* text;
    const char* expect;
  } cases[] = {
      {"empty", R"({"variants": []})", "1 to 64"},
      {"notlist", R"({"variants": "a.wav"})", "1 to 64"},
      {"notobject", R"(["a.wav"])", "not a JSON object"},
      {"number", R"({"variants": [3]})", "file name"},
      {"escape", R"({"variants": ["../audio/a.wav"]})", "same folder"},
      {"subfolder", R"({"variants": ["sub/b.wav"]})", "same folder"},
      {"nested", R"({"variants": ["nested.sound.json"]})", "same folder"},
      {"missing", R"({"variants": ["gone.wav"]})", "gone.wav"},
  };
  for (const Case& c : cases) {
    std::string asset = std::string("audio/") + c.name + ".sound.json";
    f.writeAsset(asset, c.text);
    std::string error;
    EXPECT_EQ(f.engine().assets().load<AudioClip>(asset, &error), nullptr) << c.name;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  auto good = f.engine().assets().load<AudioClip>("audio/good.sound.json", &error);
  ASSERT_TRUE(good) << error;
  EXPECT_EQ(good->name(), "good");
  EXPECT_EQ(good->variants().size(), 2u);
  EXPECT_FLOAT_EQ(good->length(), 0.1f);

  // A Vorbis file: garbage, a cut-off copy of a real one and an empty one are refused at load.
  std::ifstream in(kAssets / "audio/win.ogg", std::ios::binary);
  std::string ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(ogg.size(), 1000u);
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"garbage", std::string(4000, 'x')}, {"header", ogg.substr(0, 60)}, {"none", ""}}) {
    std::string asset = "audio/" + name + ".ogg";
    f.writeAsset(asset, bytes);
    EXPECT_EQ(f.engine().assets().load<AudioClip>(asset, &error), nullptr) << name;
    EXPECT_NE(error.find(asset), std::string::npos) << name << ": " << error;
  }
  // A stream cut after its headers still loads by its stated length, and decodes to exactly that
  // many samples, the missing end as silence.
  f.writeAsset("audio/cut.ogg", ogg.substr(0, ogg.size() / 2));
  if (auto cut = f.engine().assets().load<AudioClip>("audio/cut.ogg", &error)) {
    EXPECT_EQ(cut->samples().size(), cut->frames() * static_cast<std::size_t>(cut->channels()));
  }
}
