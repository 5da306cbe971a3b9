#pragma once
namespace tri {
// Registers the demo scene's components (idempotent). Call after registerEngineTypes().
void registerDemoTypes();
}  // namespace tri
