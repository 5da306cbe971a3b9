#pragma once
namespace tri {
// Registers every game component type (idempotent). Call after registerEngineTypes().
void registerGameTypes();
}  // namespace tri
