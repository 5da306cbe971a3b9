/*
 * Checks the generator behind Random: its exact sequence, the bounds of its ranges, and which
 * generator the static calls use. Static draws come from the running engine's generator if there
 * is one, otherwise from a process-wide default. The tests seed before drawing, so a failure
 * repeats with the same numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/core/Random.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {
std::vector<int> draws(int count, int min, int max) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(Random::range(min, max));
  return out;
}
}  // namespace

TEST(Random, TheSameSeedGivesTheSameSequenceOnEveryMachine) {
  // Reference values of xoshiro256** seeded through splitmix64, computed independently.
  struct Case {
    std::uint64_t seed;
    std::uint64_t first[3];
  };
  const Case cases[] = {
      {1, {0xb3f2af6d0fc710c5ull, 0x853b559647364ceaull, 0x92f89756082a4514ull}},
      {42, {0x15780b2e0c2ec716ull, 0x6104d9866d113a7eull, 0xae17533239e499a1ull}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    Random r(c.seed);
    for (auto expected : c.first) EXPECT_EQ(r.next(), expected);
    r.reseed(c.seed);
    // Three numbers have been drawn by now, so matching the first again shows that reseeding
    // restarts the whole state.
    EXPECT_EQ(r.next(), c.first[0]);
  }
}

TEST(Random, StaticDrawsUseTheRunningEngineAndOtherwiseTheProcessDefault) {
  Random::seed(9);  // no engine yet: the process-wide generator
  const auto withoutEngine = draws(20, 0, 1000);

  // Puts the process default back at the start of its sequence. The engine's draws below must not
  // advance it, or the final comparison with withoutEngine fails.
  Random::seed(9);
  std::vector<int> firstRun, secondRun;
  {
    test::EngineFixture f;
    f.seed = 42;
    // Starts the engine with the seed set just above; the restart below must bring back the same
    // sequence.
    f.engine();
    firstRun = draws(20, 0, 1000);
    f.restartEngine();
    f.engine();
    secondRun = draws(20, 0, 1000);

    Random::seed(7);
    EXPECT_EQ(f.engine().random().next(), Random(7).next()) << "seed() must reach the engine's generator";
  }
  EXPECT_EQ(firstRun, secondRun);
  EXPECT_NE(firstRun, withoutEngine);
  // The engine's draws left the process default where it was.
  EXPECT_EQ(draws(20, 0, 1000), withoutEngine);
}

TEST(Random, IntRangeCoversMinToJustBelowMax) {
  Random::seed(3);
  struct Case {
    int min, max;
  };
  // The cases at INT_MIN and INT_MAX catch arithmetic that overflows near the ends. With at most
  // 10 values in a range, 2000 draws practically cannot miss one.
  for (auto c : {Case{0, 1}, Case{-3, 3}, Case{0, 10}, Case{INT_MAX - 2, INT_MAX}, Case{INT_MIN, INT_MIN + 3}}) {
    SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
    std::set<int> seen;
    for (int v : draws(2000, c.min, c.max)) {
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    EXPECT_EQ(static_cast<long long>(seen.size()), static_cast<long long>(c.max) - c.min) << "every value appears";
  }
  bool negative = false, positive = false;
  // The width of this range, 4294967295, does not fit in an int.
  for (int v : draws(200, INT_MIN, INT_MAX)) {
    EXPECT_NE(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive) << "the full range is spanned without overflow";
  // An empty or reversed int range gives min: {5, 2} returns 5 each time, never something between.
  for (auto c : {Case{5, 5}, Case{5, 2}}) {
    for (int v : draws(50, c.min, c.max)) EXPECT_EQ(v, c.min);
  }
}

TEST(Random, FloatDrawsStayInsideTheirClosedRanges) {
  Random::seed(11);
  float lowest = 2, highest = -1;
  for (int i = 0; i < 20000; ++i) {
    float v = Random::value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  // About 20 of the 20000 draws should fall below 0.001 and as many above 0.999.
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);

  struct Case {
    float min, max;
  };
  // Unlike the int overload, reversed float bounds such as {5, 1} still span the values between
  // them. Near 1e6 floats lie 0.0625 apart, so rounding could push a result past max.
  for (auto c : {Case{-2.5f, 7.0f}, Case{0.1f, 0.3f}, Case{1e6f, 1e6f + 1.0f}, Case{5.0f, 1.0f}, Case{3.0f, 3.0f}}) {
    SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "]");
    const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    for (int i = 0; i < 5000; ++i) {
      float v = Random::range(c.min, c.max);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
    }
  }
  for (int i = 0; i < 5000; ++i) {
    Vector3 p = Random::insideUnitSphere();
    ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
  }
}
