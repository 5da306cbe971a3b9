#pragma once
// The player's death, shared by the form's own health (an enemy bullet took the last of it) and by
// the player's health controller (its value reached zero): the form shows its wreck, the cameras
// stop following, the game buttons go and mission fail starts. Nothing guards a second run: a form
// hit again after its death dies again and schedules one more mission fail.
#include <string>

namespace tri {

class GameObject;
class GameplayScriptNew;

void playerDeathSequence(GameObject& form, GameplayScriptNew& gameplay);

// Load-time check of a form object against what the death sequence reaches: the child indexes 1 for
// every form, 2 with the flight control, 6 and 7 with the vehicle controller, and the main camera's
// animation. False with `error` naming `field` (null: the object itself) when something is missing.
bool checkDeathChildren(const GameObject& form, const char* field, std::string& error);

}  // namespace tri
