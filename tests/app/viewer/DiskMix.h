#pragma once
// SDL's disk audio driver as a test's ear: while a DiskMix lives, an audio device that opens writes
// everything it mixes to `file` as raw 32-bit float samples (stereo, interleaved), `delayMs` apart per
// buffer. SDL reads the driver's name when a device opens, so a device opened after the DiskMix is gone
// gets the silent driver, however the test left.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tri::test {

class DiskMix {
 public:
  explicit DiskMix(const std::filesystem::path& file, int delayMs = 1) : file_(file) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
  }
  ~DiskMix() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  DiskMix(const DiskMix&) = delete;
  DiskMix& operator=(const DiskMix&) = delete;

  // The samples written to `file` so far (the device that wrote them may be gone).
  static std::vector<float> samples(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
  }
  // How many of them are louder than `threshold`.
  static std::size_t above(const std::filesystem::path& file, float threshold) {
    std::size_t loud = 0;
    for (float v : samples(file))
      if (std::abs(v) > threshold) ++loud;
    return loud;
  }

 private:
  std::filesystem::path file_;
};

}  // namespace tri::test
