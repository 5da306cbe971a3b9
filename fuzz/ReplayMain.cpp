// Runs a harness's LLVMFuzzerTestOneInput once on each input file, in name order: the seeds, the
// kept corpus and every input a fuzzer ever found, replayed as an ordinary test in any build (no
// libFuzzer, no randomness), so the verdict is the same on every run. Arguments are files or
// folders (read recursively; a folder that is not there yet has no inputs). A finding stops the
// run as it stops the fuzzer: a trap or a sanitizer report, after the line naming the input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg = argv[i];
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      for (fs::recursive_directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().filename().string()[0] != '.') inputs.push_back(it->path());
    } else if (fs::is_regular_file(arg, ec)) {
      inputs.push_back(arg);
    } else {
      std::printf("replay: no inputs in %s (none kept yet)\n", arg.c_str());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      std::printf("replay: cannot read %s\n", p.c_str());
      return 1;
    }
    std::printf("replay: %s (%zu bytes)\n", p.c_str(), data.size());
    std::fflush(stdout);
    const std::size_t size = data.size();
    data.push_back(0);  // never a null pointer, even for an empty input
    LLVMFuzzerTestOneInput(data.data(), size);
  }
  std::printf("replay: %zu inputs, no findings\n", inputs.size());
  return 0;
}
