// Preloaded into the real trimorph by tests (LD_PRELOAD): kills the process with SIGKILL at the
// N-th rename onto a file named prefs.json, just before it ("N:before") or just after it
// ("N:after"), as set in TRIMORPH_TEST_KILL_AT_RENAME. So a test can stop a run exactly inside
// a save, which no timing can hit reliably.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isPrefsFile(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash ? slash + 1 : path, "prefs.json") == 0;
}

int renamesSeen = 0;

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  using RenameFn = int (*)(const char*, const char*);
  static RenameFn real = reinterpret_cast<RenameFn>(::dlsym(RTLD_NEXT, "rename"));
  const char* killAt = std::getenv("TRIMORPH_TEST_KILL_AT_RENAME");
  if (!killAt || !to || !isPrefsFile(to)) return real(from, to);
  const int target = std::atoi(killAt);
  const bool after = std::strstr(killAt, ":after") != nullptr;
  if (++renamesSeen != target) return real(from, to);
  if (!after) ::kill(::getpid(), SIGKILL);
  int result = real(from, to);
  ::kill(::getpid(), SIGKILL);
  return result;
}
