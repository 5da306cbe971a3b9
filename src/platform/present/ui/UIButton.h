#pragma once
// A clickable UI element wired to operations of the scene's components.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CallTarget.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

class GameObject;

// One entry of a button's onClick list, written in the engine's call grammar (CallTarget):
//   "Path/To/Object#ComponentType.Operation"            or
//   "Path/To/Object#ComponentType.Operation <argument>"
struct ButtonTarget : CallTarget {
  std::string text;  // the entry as written, for messages

  // False with `error` set when `entry` does not have that shape.
  static bool parse(std::string_view entry, ButtonTarget& out, std::string& error);
};

// Clicked through the UI hit test (UI::clickAt), by a touch that begins and ends on it, or by the
// runner's `click <path>`. A click runs the onClick entries in order, each through the target's
// reflected operation; an entry that fails (its object was removed since the scene loaded, or the
// operation throws) logs one error line and the next entry still runs. The wiring is checked when
// the scene loads: an unknown object, component type or operation, or an argument that does not fit
// the operation, refuses the scene with an error naming the field onClick and the entry.
// A Button takes clicks through the graphics on its object or below it; on an object without any
// Image or Text it takes them over its own rectangle.
// `onHold` entries (the same grammar) run every frame while a finger that went down on the button
// stays down, from the frame it went down: a held fire button keeps firing. A click still runs
// `onClick` when the finger lifts over the button.
class Button : public Behaviour {
 public:
  bool interactable = true;
  std::vector<std::string> onClick;
  std::vector<std::string> onHold;

  static void describe(Describe<Button>& d);

  // Enabled, interactable and in an active hierarchy.
  bool clickable() const { return interactable && isActiveAndEnabled(); }
  // Runs the onClick entries when clickable(); returns whether it did.
  bool click();
  // Runs the onHold entries when clickable() and there are any; returns whether it did.
  bool hold();

  // The load-time check of onClick. Inside a template (an inert scene) the object paths are not
  // checked, as they refer to the scene the copy will land in.
  bool validateWiring(std::string& error);

 private:
  bool validateList(const char* field, const std::vector<std::string>& entries, std::string& error);
  void run(const char* field, const std::vector<std::string>& entries);
};

}  // namespace tri
