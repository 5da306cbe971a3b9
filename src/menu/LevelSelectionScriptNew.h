#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace tri {

// The mission selection of the menu scene (missions are called levels here): shows the lock marks of
// missions 1 to 10 from the unlocked count, unlocks all missions at once and starts the chosen one.
class LevelSelectionScriptNew : public Behaviour {
 public:
  std::vector<Handle<GameObject>> MSMLB;
  std::vector<Handle<GameObject>> locks;  // lock mark of mission m at m - 1; missions 1 to 10
  Handle<GameObject> loading;
  Handle<GameObject> UnlockAllLevel;

 private:
  int totalLevels = 0;  // missions 1 to this are open; loaded at each set-up

 public:
  static void describe(Describe<LevelSelectionScriptNew>& d);

  void StratL();
  void LevelButtonClicked(int level);
  void BackButtonClicked();

 private:
  void unlockAllLevels();
  void PlayClickSound();
  void close1();

  void showLocks(int from, int to, bool shown);
  bool checkScene(std::string& error);
};

}  // namespace tri
