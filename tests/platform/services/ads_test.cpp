/*
 * Checks two ad services that show nothing real but report through results and log lines: the
 * static AdService, which must be initialized first, and AdsManager, a component added to a scene
 * object. Readiness and results come from the engine's settings, and AdSettings overrides take
 * precedence over them. Tests set a value, show an ad, then compare the callback's result with the
 * captured log. AdService keeps its state between tests, so the fixture resets it on both sides of
 * each one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/AdService.h"
#include "platform/services/AdsManager.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// Every test starts with the primary service off (overrides belong to each test's own engine).
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override { AdService::reset(); }
  void TearDown() override { AdService::reset(); }
};

// Captures a local by reference, which works only because the callback runs before show returns; a
// deferred callback would write to a dead variable. An empty optional means the callback never
// ran, and it compares unequal to every AdResult, so the equality checks also prove that it was
// called.
std::optional<AdResult> showRewarded() {
  std::optional<AdResult> got;
  AdService::show(AdService::kRewardedPlacement, [&](AdResult r) { got = r; });
  return got;
}

}  // namespace

class PrimaryAdvertisement : public AdsTest {};

TEST_F(PrimaryAdvertisement, NothingIsReadyOrShownBeforeInitialize) {
  test::EngineFixture f;
  f.engine();
  LogCapture log;
  EXPECT_FALSE(AdService::isInitialized());
  EXPECT_FALSE(AdService::isReady());
  EXPECT_FALSE(AdService::isReady(AdService::kRewardedPlacement));
  EXPECT_EQ(showRewarded(), AdResult::Failed);
  EXPECT_EQ(log.countContaining("before initialize; nothing shown"), 1) << log.dump();
}

TEST_F(PrimaryAdvertisement, ReadinessFollowsSettingsAndOverridesWin) {
  test::EngineFixture f({"Test"}, R"({"ads":{"primary":{"defaultReady":false,"rewardedReady":true}}})");
  f.engine();
  AdService::initialize("1000001", false);
  EXPECT_TRUE(AdService::isInitialized());
  EXPECT_FALSE(AdService::isReady());
  EXPECT_FALSE(AdService::isReady(AdService::kDefaultPlacement));
  EXPECT_TRUE(AdService::isReady(AdService::kRewardedPlacement));
  // An unknown placement is not ready even while the rewarded one is.
  EXPECT_FALSE(AdService::isReady("someOtherPlacement"));

  // Overrides are given as text, and both "true" and "0" are accepted as flags. The two calls turn
  // each setting to its opposite, so the readings below can only come from the overrides.
  ASSERT_TRUE(AdSettings::override("ads.primary.defaultReady", "true"));
  ASSERT_TRUE(AdSettings::override("ads.primary.rewardedReady", "0"));
  EXPECT_TRUE(AdService::isReady());
  EXPECT_FALSE(AdService::isReady(AdService::kRewardedPlacement));
}

TEST_F(PrimaryAdvertisement, EachRewardedResultReachesTheCallbackAndTheLog) {
  test::EngineFixture f;
  f.engine();
  AdService::initialize("1000001", false);
  for (const char* name : {"Failed", "Skipped", "Finished"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(AdSettings::override("ads.primary.rewardedResult", name));
    // A new capture on each turn keeps the count at 1; a shared one would also hold the lines of
    // earlier results.
    LogCapture log;
    auto got = showRewarded();
    // Must stop the test here when no result came, since the next line dereferences the optional.
    ASSERT_TRUE(got.has_value());
    EXPECT_STREQ(adResultName(*got), name);
    EXPECT_EQ(log.count(std::string("ads: primary: showed 'rewardedVideo': ") + name), 1) << log.dump();
  }
}

TEST_F(PrimaryAdvertisement, RewardedResultComesFromSettingsAndAMistypedOneReadsAsFailed) {
  {
    // The inner block ends the first engine before the second is built with other settings, and
    // the reset after it lets initialize start afresh.
    test::EngineFixture f({"Test"}, R"({"ads":{"primary":{"rewardedResult":"Skipped"}}})");
    f.engine();
    AdService::initialize("1000001", false);
    EXPECT_EQ(showRewarded(), AdResult::Skipped);
  }
  AdService::reset();
  // The trailing "!" makes this match none of the result names, so the show reports Failed and
  // logs one warning.
  test::EngineFixture f({"Test"}, R"({"ads":{"primary":{"rewardedResult":"finished!"}}})");
  f.engine();
  AdService::initialize("1000001", false);
  LogCapture log;
  EXPECT_EQ(showRewarded(), AdResult::Failed);
  EXPECT_EQ(log.warnings(), 1) << log.dump();
}

TEST_F(PrimaryAdvertisement, APlacementThatIsNotReadyShowsNothingAndFails) {
  test::EngineFixture f({"Test"}, R"({"ads":{"primary":{"defaultReady":false,"rewardedReady":false}}})");
  f.engine();
  // Test mode is on here, and readiness still decides.
  AdService::initialize("1000001", true);
  LogCapture log;
  EXPECT_EQ(showRewarded(), AdResult::Failed);
  // Without arguments the default placement is used, which the log calls 'video'.
  AdService::show();
  EXPECT_EQ(log.count("ads: primary: show 'rewardedVideo': not ready; nothing shown"), 1) << log.dump();
  EXPECT_EQ(log.count("ads: primary: show 'video': not ready; nothing shown"), 1) << log.dump();
  EXPECT_EQ(log.countContaining("showed"), 0);
}

TEST_F(PrimaryAdvertisement, TheDefaultPlacementIsShownAndLoggedOnce) {
  test::EngineFixture f;
  f.engine();
  LogCapture log;
  AdService::initialize("1000001", false);
  AdService::initialize("1000001", false);  // the menu does it on every visit
  AdService::show();
  EXPECT_EQ(log.count("ads: primary: initialised with game id '1000001', test mode off"), 1) << log.dump();
  EXPECT_EQ(log.count("ads: primary: showed 'video': Finished"), 1) << log.dump();
  // Two of the three lines are matched above; the repeated initialize accounts for the remaining
  // one, whose text is left open, but it must not log the "initialised" line again.
  EXPECT_EQ(log.lines().size(), 3u) << log.dump();
}

TEST_F(PrimaryAdvertisement, InitializeWithoutAGameIdLeavesTheServiceOff) {
  test::EngineFixture f;
  f.engine();
  LogCapture log;
  AdService::initialize("", false);
  EXPECT_FALSE(AdService::isInitialized());
  EXPECT_EQ(log.warnings(), 1);
}

// Uses no fixture, so it clears the overrides itself. The cases cover a word that is not a flag, a
// result name in the wrong case ("finished" for "Finished"), an empty result, an unknown ads key
// and a key outside the ads settings. Each error must name the offending key.
TEST(AdOverrides, UnknownKeysAndValuesAreRefusedAndChangeNothing) {
  AdSettings::clearOverrides();
  struct Case {
    const char* key;
    const char* value;
  };
  for (Case c : {Case{"ads.primary.defaultReady", "yes"}, Case{"ads.primary.rewardedResult", "finished"},
                 Case{"ads.primary.rewardedResult", ""}, Case{"ads.tertiary.ready", "true"},
                 Case{"build.packageIdentifier", "x"}}) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    std::string error;
    EXPECT_FALSE(AdSettings::override(c.key, c.value, &error));
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
  // The second argument is the fallback, returned when nothing is set. Getting true and Skipped
  // back shows that none of the refused values was stored.
  EXPECT_TRUE(AdSettings::flag("ads.primary.defaultReady", true));
  EXPECT_EQ(AdSettings::result("ads.primary.rewardedResult", AdResult::Skipped), AdResult::Skipped);
}

class SecondaryAdvertisement : public AdsTest {
 protected:
  // The component belongs to the fixture's scene, so the reference is good only while that scene
  // is loaded.
  AdsManager& addManager() {
    Scene& s = f.emptyScene();
    return s.createObject("Ads").addComponent<AdsManager>();
  }
  test::EngineFixture f;
};

TEST_F(SecondaryAdvertisement, InterstitialIsShownOnlyWhenLoaded) {
  AdsManager& ads = addManager();
  f.step();
  {
    // The block ends this capture before the second one starts, so each counts its own show.
    LogCapture log;
    ads.showInterstitial();
    EXPECT_EQ(log.count("ads: secondary: showed interstitial"), 1) << log.dump();
  }
  ASSERT_TRUE(AdSettings::override("ads.secondary.interstitialReady", "false"));
  LogCapture log;
  EXPECT_FALSE(ads.isInterstitialLoaded());
  ads.showInterstitial();
  EXPECT_EQ(log.count("ads: secondary: show interstitial: none loaded; nothing shown"), 1) << log.dump();
}

TEST_F(SecondaryAdvertisement, RewardedResultReachesListenersAndTheCallback) {
  AdsManager& ads = addManager();
  std::vector<AdResult> heard;
  // Registered once and kept, so it hears both shows below, whereas the callback passed to
  // showRewardedVideo belongs to that one call.
  ads.addRewardedListener([&](AdResult r) { heard.push_back(r); });

  ASSERT_TRUE(AdSettings::override("ads.secondary.rewardedResult", "Skipped"));
  std::optional<AdResult> got;
  EXPECT_TRUE(ads.isRewardedVideoLoaded());
  ads.showRewardedVideo([&](AdResult r) { got = r; });
  EXPECT_EQ(got, AdResult::Skipped);

  ASSERT_TRUE(AdSettings::override("ads.secondary.rewardedLoaded", "false"));
  LogCapture log;
  EXPECT_FALSE(ads.isRewardedVideoLoaded());
  // With no video loaded the listeners are still told Failed, so code waiting for a result is not
  // left hanging. heard therefore ends as Skipped, Failed.
  ads.showRewardedVideo();
  EXPECT_EQ(heard, (std::vector<AdResult>{AdResult::Skipped, AdResult::Failed}));
  EXPECT_EQ(log.count("ads: secondary: show rewarded video: none loaded; nothing shown"), 1) << log.dump();
}

TEST_F(SecondaryAdvertisement, ItsOperationsCanBeCalledByName) {
  AdsManager& ads = addManager();
  LogCapture log;
  // The names are plain strings looked up at run time, so renaming an operation breaks this
  // without a compile error. With no ad settings given, the rewarded result is Finished.
  EXPECT_TRUE(ads.callOperation("showInterstitial"));
  EXPECT_TRUE(ads.callOperation("showRewardedVideo"));
  EXPECT_EQ(log.count("ads: secondary: showed interstitial"), 1) << log.dump();
  EXPECT_EQ(log.count("ads: secondary: showed rewarded video: Finished"), 1) << log.dump();
}
