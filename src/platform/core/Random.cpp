#include "platform/core/Random.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/EngineCore.h"

namespace tri {

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Code that runs without an engine (tools, scene builders in tests) still gets a repeatable source.
Random& processDefault() {
  static Random generator(1);
  return generator;
}

Random& active() {
  if (EngineCore* e = EngineCore::tryCurrent()) return e->random();
  return processDefault();
}

// The top 24 bits give every representable step of a float in [0, 1) with no rounding, so the
// results are bit-identical on every machine.
constexpr float kTwoPow24 = 16777216.0f;

float unitClosed(Random& r) { return static_cast<float>(r.next() >> 40) / (kTwoPow24 - 1.0f); }

}  // namespace

void Random::reseed(std::uint64_t seed) {
  // splitmix64 spreads any seed (0 included) over the whole state, and four of its consecutive
  // outputs are never all zero, the one state xoshiro cannot leave.
  std::uint64_t state = seed;
  for (auto& word : s_) word = splitmix64(state);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

float Random::nextFloat() { return static_cast<float>(next() >> 40) / kTwoPow24; }

void Random::seed(std::uint64_t seed) { active().reseed(seed); }

float Random::value() { return unitClosed(active()); }

float Random::range(float min, float max) {
  const float t = unitClosed(active());
  const float v = min + (max - min) * t;
  // Rounding of the product may step a hair past an end; the range is promised inclusive.
  return std::clamp(v, std::min(min, max), std::max(min, max));
}

int Random::range(int min, int max) {
  Random& r = active();
  if (max <= min) return min;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Rejection keeps every value equally likely; a plain modulo would favour the low ones.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t x;
  do x = r.next();
  while (x >= limit);
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(x % span));
}

Vector3 Random::insideUnitSphere() {
  Random& r = active();
  // Rejection from the enclosing cube: uniform in the ball, and the same draws on every machine.
  for (;;) {
    Vector3 p(2.0f * r.nextFloat() - 1.0f, 2.0f * r.nextFloat() - 1.0f, 2.0f * r.nextFloat() - 1.0f);
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

}  // namespace tri
