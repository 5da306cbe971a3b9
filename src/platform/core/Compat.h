#pragma once
// The few C++20 and POSIX library features that not every toolchain the game is built with has
// (the browser build's C++ library lacks float from_chars/to_chars, bit_cast and <memory_resource>, and
// its C library renameat2 and posix_spawnp). Code that needs one of them uses the name from here; every
// other toolchain gets the standard one unchanged. A new use of a C++20 library feature is checked
// against this list.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <type_traits>

#if __has_include(<bit>)
#include <bit>
#endif
#if __has_include(<memory_resource>)
#include <memory_resource>
#else
#include <unordered_map>
#endif

namespace tri::compat {

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}
#endif

#if defined(__cpp_lib_to_chars)
inline std::from_chars_result fromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
inline std::to_chars_result toChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
#else
// Reads what std::from_chars reads (no leading '+' or white space, no hex prefix); the C library's
// strtof does the rounding. The browser's C locale is fixed, so '.' is the decimal point.
inline std::from_chars_result fromChars(const char* first, const char* last, float& value) {
  std::string_view s(first, static_cast<std::size_t>(last - first));
  std::size_t i = s.empty() || s[0] != '-' ? 0 : 1;
  if (i >= s.size() || s[i] == '+' || s[i] == ' ' || (s.size() > i + 1 && s[i] == '0' && (s[i + 1] | 0x20) == 'x'))
    return {first, std::errc::invalid_argument};
  char buf[128];
  if (s.size() >= sizeof buf) return {first, std::errc::invalid_argument};
  std::memcpy(buf, s.data(), s.size());
  buf[s.size()] = '\0';
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(buf, &end);
  if (end == buf) return {first, std::errc::invalid_argument};
  if (errno == ERANGE) return {first + (end - buf), std::errc::result_out_of_range};
  value = v;
  return {first + (end - buf), std::errc()};
}
// The shortest text that reads back as the same float, fixed or exponent form, whichever is shorter
// (fixed on a tie), as std::to_chars writes it.
inline std::to_chars_result toChars(char* first, char* last, float value) {
  char sci[48];
  int precision = 1;
  for (; precision <= 9; ++precision) {
    std::snprintf(sci, sizeof sci, "%.*e", precision - 1, static_cast<double>(value));
    if (std::strtof(sci, nullptr) == value) break;
  }
  // Digits and exponent of the shortest form, then both spellings of it.
  char digits[16];
  int n = 0;
  const char* p = sci;
  bool negative = *p == '-';
  if (negative) ++p;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
  int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (n > 1 && digits[n - 1] == '0') --n;
  char fixed[64];
  int f = 0;
  if (negative) fixed[f++] = '-';
  if (exponent < 0) {
    fixed[f++] = '0';
    fixed[f++] = '.';
    for (int z = 0; z < -exponent - 1; ++z) fixed[f++] = '0';
    for (int d = 0; d < n; ++d) fixed[f++] = digits[d];
  } else if (exponent >= n - 1) {
    // A whole number is written with all its digits, as exact as the float holds it.
    f = std::snprintf(fixed, sizeof fixed, "%.0f", static_cast<double>(value));
  } else {
    for (int d = 0; d <= exponent || d < n; ++d) {
      if (d == exponent + 1) fixed[f++] = '.';
      fixed[f++] = d < n ? digits[d] : '0';
    }
  }
  char expo[48];
  int e = 0;
  if (negative) expo[e++] = '-';
  expo[e++] = digits[0];
  if (n > 1) {
    expo[e++] = '.';
    for (int d = 1; d < n; ++d) expo[e++] = digits[d];
  }
  e += std::snprintf(expo + e, sizeof expo - static_cast<std::size_t>(e), "e%c%02d", exponent < 0 ? '-' : '+',
                     exponent < 0 ? -exponent : exponent);
  const char* text = f <= e ? fixed : expo;
  const int size = f <= e ? f : e;
  if (last - first < size) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(size));
  return {first + size, std::errc()};
}
#endif

#if __has_include(<memory_resource>)
namespace pmr = std::pmr;
#else
// Without pooled allocators the maps allocate from the heap as usual; only the speed differs.
namespace pmr {
struct unsynchronized_pool_resource {};
template <class Key, class Value, class Hash>
struct unordered_map : std::unordered_map<Key, Value, Hash> {
  explicit unordered_map(unsynchronized_pool_resource*) {}
};
}  // namespace pmr
#endif

}  // namespace tri::compat

#if defined(__EMSCRIPTEN__)
// The browser's C library has neither; a page starts no programs, and its file system keeps no
// bad preference files aside (the store then says it could not and starts from defaults).
#include <cerrno>
#include <spawn.h>
inline int renameat2(int, const char*, int, const char*, unsigned) {
  errno = EINVAL;
  return -1;
}
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
#endif
inline int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                        char* const[], char* const[]) {
  return ENOSYS;
}
#endif
