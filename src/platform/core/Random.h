#pragma once
#include <cstdint>

#include "Math.h"

namespace tri {

// The engine's one random source: deterministic for a given seed (--seed), the same on every machine.
class Random {
 public:
  static void seed(std::uint64_t seed);
  static float value();                      // [0, 1]
  static float range(float min, float max);  // [min, max]
  static int range(int min, int max);        // [min, max); min when max <= min
  static Vector3 insideUnitSphere();

  // The generator itself, for code that owns one (benchmarks, scene builders).
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  std::uint64_t next();
  float nextFloat();  // [0, 1)

 private:
  std::uint64_t s_[4];
};

}  // namespace tri
