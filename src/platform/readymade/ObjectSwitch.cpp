/*
 * Switches a list of objects on or off together through two methods that are callable by name.
 */
#include "platform/readymade/ObjectSwitch.h"

#include <string>

namespace tri {

void ObjectSwitch::describe(Describe<ObjectSwitch>& d) {
  d.field("targets", &ObjectSwitch::targets)
      .validate(&ObjectSwitch::checkTargets)
      .call("Activate", &ObjectSwitch::Activate)
      .call("Deactivate", &ObjectSwitch::Deactivate);
}

// Stops at the first unset entry and names its zero-based index in the error.
bool ObjectSwitch::checkTargets(std::string& error) {
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (!targets[i]) {
      error = "field 'targets': entry " + std::to_string(i) + " is not set";
      return false;
    }
  return true;
}

// Null handles are skipped, so the remaining targets are still switched.
void ObjectSwitch::Activate() {
  for (auto& t : targets)
    if (t) t->setActive(true);
}

void ObjectSwitch::Deactivate() {
  for (auto& t : targets)
    if (t) t->setActive(false);
}

}  // namespace tri
