#pragma once
// The player's death, shared by the form's own health (an enemy bullet took the last of it) and by
// the player's health controller (its value reached zero): the form shows its wreck, the cameras
// stop following, the game buttons go and the revive is offered; mission fail starts only when
// there is no offer to make (the mission's one revive is used, an outcome is already under way).
// While the offer is open a hit on the wreck changes nothing more; once the offer is gone a form
// hit again dies again and schedules one more mission fail.
#include <string>

namespace tri {

class GameObject;
class GameplayScriptNew;

void playerDeathSequence(GameObject& form, GameplayScriptNew& gameplay);
// A revive's undoing of the death on a form: wreck hidden, the parts the death switched off on
// again, the bird's trigger and weightless flight back. Harmless on a form that did not die.
void undoPlayerDeath(GameObject& form);

// Load-time check of a form object against what the death sequence reaches: the child indexes 1 for
// every form, 2 with the flight control, 6 and 7 with the vehicle controller, and the main camera's
// animation. False with `error` naming `field` (null: the object itself) when something is missing.
bool checkDeathChildren(const GameObject& form, const char* field, std::string& error);

}  // namespace tri
