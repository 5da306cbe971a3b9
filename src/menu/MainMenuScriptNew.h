#pragma once
#include "platform/core/Component.h"

namespace tri {

// Main menu of the menu scene.
class MainMenuScriptNew : public Behaviour {
 public:
  // The next button after a won mission was pressed: the menu opens at the mission selection.
  // Process-wide; survives scene loads.
  static inline bool NextClick = false;
};

}  // namespace tri
