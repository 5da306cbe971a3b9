#pragma once
// Counts heap allocations in the benchmark binary, so a case can report allocations per frame.
#include <cstddef>

// Allocations made so far through operator new / new[] and countedMalloc.
long benchAllocations();
// malloc that counts; for libraries with their own allocation hooks (Bullet's aligned allocator).
void* countedMalloc(std::size_t n);
