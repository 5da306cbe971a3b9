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
// The mesh cached in `folder` for these inputs; a null mesh when there is none. A file that is
// there but unusable (truncated, corrupt, spliced, another key, another format, a tile that does
// not fit these inputs) gives a null mesh and `why`.
BuildResult loadCached(const std::filesystem::path& folder, const Geometry& geometry, const BuildSettings& settings,
                       std::string& why);
// Writes `built` (the mesh `build` made of these inputs) to `folder`, whole or not at all (temporary
// file and rename; temporaries a killed run left there are removed). False, with `why`, when it cannot.
bool storeCached(const std::filesystem::path& folder, const Geometry& geometry, const BuildSettings& settings,
                 const BuildResult& built, std::string& why);
// The bytes of the cache file that holds Detour tile data `tile` under `key`, as storeCached writes
// them (the tests and the fuzz harness frame their tiles with it).
std::string cacheFileBytes(std::uint64_t key, const unsigned char* tile, std::size_t size);
// Where this user's caches go: $XDG_CACHE_HOME/trimorph, else ~/.cache/trimorph.
std::filesystem::path defaultCacheDir();

}  // namespace tri::nav
