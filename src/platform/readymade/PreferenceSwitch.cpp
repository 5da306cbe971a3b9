/*
 * Reads a stored integer and activates the matching object of a list, deactivating the others.
 * This happens on every enable and whenever Apply() is called by name.
 */
#include "platform/readymade/PreferenceSwitch.h"

#include "platform/services/Prefs.h"

namespace tri {

void PreferenceSwitch::describe(Describe<PreferenceSwitch>& d) {
  d.field("key", &PreferenceSwitch::key)
      .field("defaultValue", &PreferenceSwitch::defaultValue)
      .field("options", &PreferenceSwitch::options)
      .validate(&PreferenceSwitch::checkOptions)
      .call("Apply", &PreferenceSwitch::Apply);
}

// An empty key or an unset entry is refused, but an empty list passes; Apply() then does nothing.
bool PreferenceSwitch::checkOptions(std::string& error) {
  if (key.empty()) {
    error = "field 'key': is empty; name the preference that picks the object";
    return false;
  }
  for (std::size_t i = 0; i < options.size(); ++i)
    if (!options[i]) {
      error = "field 'options': entry " + std::to_string(i) + " is not set";
      return false;
    }
  return true;
}

void PreferenceSwitch::OnEnable() { Apply(); }

void PreferenceSwitch::Apply() {
  // Entry 0 is the fallback below, so the list must not be empty from here on.
  if (options.empty()) return;
  int n = Prefs::getInt(key, defaultValue);
  // With three options, 2 picks entry 1, while 0, -5 or 4 pick entry 0. Testing n >= 1 first keeps
  // n - 1 from going negative.
  std::size_t shown = n >= 1 && static_cast<std::size_t>(n) <= options.size() ? static_cast<std::size_t>(n - 1) : 0;
  // Hide first, so that at no moment two of the options are active together.
  for (std::size_t i = 0; i < options.size(); ++i)
    if (i != shown && options[i]) options[i]->setActive(false);
  if (options[shown]) options[shown]->setActive(true);
}

}  // namespace tri
