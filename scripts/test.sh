#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build (with the browser build's tests), then one under
# AddressSanitizer and UBSan; then, when clang 14 is there, gives each fuzzer in fuzz/ a short run
# (scripts/fuzz.sh runs them longer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# The browser build (WebAssembly + WebGL2): the page first, so that the optimised build's ctest runs its
# tests (label "web": the node autoplay against the native lines, the page in chromium) with the rest.
bash scripts/install-deps.sh --web
bash scripts/web.sh
cmake -S . -B build -DTRIMORPH_WEB_TESTS=ON >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTRIMORPH_SANITIZE=ON -DTRIMORPH_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
if command -v clang++-14 >/dev/null; then
  FUZZ_JOBS=$jobs bash scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
else
  echo "test: clang++-14 is missing; the fuzz smoke run is skipped"
fi
