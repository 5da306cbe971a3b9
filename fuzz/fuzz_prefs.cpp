// The preference file as a run finds it in its data folder: read, changed and saved.
#include <fstream>

#include "FuzzSupport.h"
#include "platform/services/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tri;
  fuzz::quietSetUp();
  const auto dir = fuzz::scratch() / "prefs";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "prefs.json", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  int cash = 0;
  bool saved = false;
  {
    PrefsStore store(dir);
    cash = store.getInt("UserCash", 0) / 2 + 1;
    store.setInt("UserCash", cash);
    store.setInt("totalLevels", store.getInt("totalLevels", 1));
    saved = store.save();
  }
  // Whatever the file was, a save that succeeded leaves one the next run reads whole.
  PrefsStore again(dir);
  if (saved && again.getInt("UserCash", cash + 1) != cash) __builtin_trap();
  return 0;
}
