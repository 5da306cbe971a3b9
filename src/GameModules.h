#pragma once
// Each game module registers its component types here; registerGameTypes() (mission/GameTypes.h)
// calls them all.
namespace tri {
void registerMissionTypes();
void registerFormTypes();
void registerCombatTypes();
void registerMenuTypes();
}  // namespace tri
