#pragma once
namespace tri {
// Registers every game component type (idempotent). Call after registerEngineTypes().
void registerGameTypes();
void registerMissionTypes();
void registerFormTypes();
void registerCombatTypes();
void registerMenuTypes();
}  // namespace tri
