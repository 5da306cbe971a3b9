#pragma once
// Each engine module registers its component types and asset loaders here; registerEngineTypes()
// calls them all once.
namespace tri {
void registerCoreTypes();
void registerPhysicsTypes();
void registerNavTypes();
void registerPresentTypes();
void registerServiceTypes();
void registerReadymadeTypes();
}  // namespace tri
