#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

// Shows the one of several objects that a stored whole number picks: value n shows entry n - 1 and
// hides the others (a value outside the list shows entry 0). For looks that follow a choice made on
// another screen, such as the body of the robot that was selected in the shop. Applied each time it
// becomes enabled, so a form shown again follows a choice made meanwhile.
class PreferenceSwitch : public Behaviour {
 public:
  std::string key;                          // preference key, e.g. "SelectedBus"
  int defaultValue = 1;                     // read when the key is absent
  std::vector<Handle<GameObject>> options;  // every entry must be set (the scene is refused otherwise)

  static void describe(Describe<PreferenceSwitch>& d);
  void OnEnable() override;
  // Reads the key again and shows its object.
  void Apply();

 private:
  bool checkOptions(std::string& error);
};

}  // namespace tri
