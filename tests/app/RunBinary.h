#pragma once
// Runs the real trimorph executable and collects what it printed and how it ended.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/EngineFixture.h"

extern char** environ;

namespace tri::test {

struct BinaryRun {
  int exitCode = -1;  // the exit status, or 128 + signal when it was killed
  std::string out;
  std::string err;

  std::vector<std::string> outLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

inline std::string readWholeFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts TRIMORPH_BINARY with `args` (no shell), its output going to files in `scratch`. Each entry
// of `env` changes its environment: "NAME=value" sets NAME, a bare "NAME" takes it out (a run
// without a display, say).
inline BinaryRun runBinary(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                           const std::vector<std::string>& env = {}) {
  const auto outFile = scratch / "stdout.txt";
  const auto errFile = scratch / "stderr.txt";
  std::vector<std::string> argv_s{TRIMORPH_BINARY};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The run's caches go to the scratch folder, never the user's own; `env` comes on top.
  std::vector<std::string> envStrings;
  for (const auto& x : env)
    if (x.find('=') != std::string::npos) envStrings.push_back(x);
  auto named = [&](std::string_view entry) {
    std::string_view name = entry.substr(0, entry.find('='));
    for (const auto& x : env)
      if (std::string_view(x).substr(0, x.find('=')) == name) return true;
    return false;
  };
  if (!named("XDG_CACHE_HOME")) envStrings.push_back("XDG_CACHE_HOME=" + (scratch / "cache").string());
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!named(entry) && entry.rfind("XDG_CACHE_HOME=", 0) != 0) envStrings.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  BinaryRun run;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    run.err = "could not start " + argv_s[0];
    return run;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readWholeFile(outFile);
  run.err = readWholeFile(errFile);
  return run;
}

// A scratch folder per test for the data folder, scripts and captured output; removed afterwards.
class BinaryTest : public ::testing::Test {
 protected:
  BinaryTest() : dir(uniqueTempDir("app")) {}
  ~BinaryTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Runs with the data folder kept inside the scratch folder, never the user's.
  BinaryRun run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), {"--data-dir", (dir / "data").string()});
    return runBinary(args, dir, env);
  }
  std::filesystem::path write(const std::string& relative, const std::string& text) {
    auto file = dir / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  std::filesystem::path dir;
};

}  // namespace tri::test
