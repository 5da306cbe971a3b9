#pragma once
// Strict number parsing for the command line, the input script and call arguments: the whole text must be the
// number, so "12abc", " 3" or "" are refused instead of read as a prefix.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/Compat.h"

namespace tri::text {

// Decimal digits only, with an optional leading '-'; nullopt on overflow.
template <class Int>
std::optional<Int> parseInteger(std::string_view s) {
  if (s.empty()) return std::nullopt;
  Int value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A finite decimal number ("0.5", "-2", "1e-3"); nan and inf are refused.
inline std::optional<float> parseFinite(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  }
  float value = 0;
  auto [end, ec] = compat::fromChars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace tri::text
