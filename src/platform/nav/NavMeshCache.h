#pragma once
// Navigation internals: built meshes kept on disk so a scene whose colliders and settings have not
// changed loads its mesh in milliseconds instead of building it again. Included only by the
// navigation sources, the tests and the benchmarks.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/nav/NavMeshBuilder.h"

namespace tri::nav {

// Where the running engine keeps built meshes (its per-run state; the composition root sets it from
// EngineOptions::cacheDir). Empty: no cache, every mesh is built.
struct CacheFolder {
  std::filesystem::path path;
};

// A hash of everything the mesh is built from (every box, every setting, the builder's version).
std::uint64_t cacheKey(const Geometry& geometry, const BuildSettings& settings);
// The cache file for `key` in `folder`.
std::filesystem::path cacheFile(const std::filesystem::path& folder, std::uint64_t key);
// The mesh cached in `folder` under `key`; a null mesh when there is none. A file that is there
// but unusable (truncated, corrupt, another key, another format) gives a null mesh and `why`.
BuildResult loadCached(const std::filesystem::path& folder, std::uint64_t key, std::string& why);
// Writes `built` (a mesh `build` made) to `folder` under `key`, whole or not at all (temporary file
// and rename). False, with `why`, when it cannot.
bool storeCached(const std::filesystem::path& folder, std::uint64_t key, const BuildResult& built, std::string& why);
// Where this user's caches go: $XDG_CACHE_HOME/trimorph, else ~/.cache/trimorph.
std::filesystem::path defaultCacheDir();

}  // namespace tri::nav
