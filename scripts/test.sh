#!/usr/bin/env bash
# Builds the browser page (WebAssembly + WebGL2), then builds and runs every test twice: an optimised
# build (with the page's tests, label "web"), then one under AddressSanitizer and UBSan.
# Both replay every fuzz harness over its seeds, its kept corpus and every input a fuzzer ever found
# (ctest label "fuzz-replay"); when clang 14 is there, each fuzzer then makes a short run of a fixed
# number of inputs from a fixed seed (scripts/fuzz.sh --fixed). Nothing here is random or timed, so
# a clone gives the same verdict on every run; open-ended fuzzing is scripts/fuzz.sh SECONDS.
# Every stage runs even when one before it failed; the last lines say which passed and which failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
summary=()
failures=0

# Records a stage's verdict for the summary.
verdict() {
  summary+=("$1: $2")
  [ "$3" = 0 ] || failures=$((failures + 1))
}

# One build and its tests: NAME DIR CMAKE-OPTIONS..., with the environment ctest should see in
# CTEST_ENV. The verdict counts ctest's tests and names the failed ones.
build_and_test() {
  local name=$1 dir=$2
  shift 2
  if ! cmake -S . -B "$dir" "$@" >/dev/null || ! cmake --build "$dir" -j"$jobs"; then
    verdict "$name" "FAILED to build" 1
    return
  fi
  local status=0
  env ${CTEST_ENV:-} ctest --test-dir "$dir" --output-on-failure -j"$jobs" 2>&1 | tee "$dir/ctest.log" || status=$?
  local counts
  counts=$(grep -oE '[0-9]+ tests failed out of [0-9]+' "$dir/ctest.log" | tail -n 1)
  if [ -z "$counts" ]; then
    verdict "$name" "FAILED (ctest gave no result)" 1
    return
  fi
  local failed total
  read -r failed _ _ _ _ total <<<"$counts"
  if [ "$status" = 0 ] && [ "$failed" = 0 ]; then
    verdict "$name" "$((total - failed))/$total tests passed" 0
  else
    local names
    names=$(sed -n '/The following tests FAILED:/,$p' "$dir/ctest.log" | grep -oE '^[[:space:]]*[0-9]+ - [^ ]+' |
      sed -E 's/^[[:space:]]*[0-9]+ - //' | head -n 10 | paste -sd' ')
    verdict "$name" "$((total - failed))/$total tests passed, $failed FAILED: $names" 1
  fi
}

# The page first, so that the optimised build's ctest runs its tests (the node autoplay against the
# native lines, the page in chromium) with the rest.
web_tests=OFF
if ! bash scripts/install-deps.sh --web; then
  # Only the package archives can make this fail; the native stages still give their verdicts.
  verdict "browser build" "skipped: its toolchain (emscripten, chromium) could not be installed" 0
elif bash scripts/web.sh; then
  verdict "browser build" "page built in build-web/" 0
  web_tests=ON
else
  verdict "browser build" "FAILED to build (its tests are left out)" 1
fi
CTEST_ENV="" build_and_test "optimised build" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIMORPH_WEB_TESTS=$web_tests
CTEST_ENV="ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" \
  build_and_test "sanitizer build" build-asan -DCMAKE_BUILD_TYPE=Debug -DTRIMORPH_SANITIZE=ON -DTRIMORPH_BENCH=OFF

if command -v clang++-14 >/dev/null; then
  fuzz_status=0
  mkdir -p build-fuzz
  FUZZ_JOBS=$jobs FUZZ_PARALLEL=$jobs bash scripts/fuzz.sh --fixed 2>&1 | tee build-fuzz/fixed.log || fuzz_status=$?
  clean=$(grep -cE '^fuzz: [a-z_]+: .*no findings$' build-fuzz/fixed.log)
  ran=$(grep -cE '^fuzz: [a-z_]+: ' build-fuzz/fixed.log)
  if [ "$fuzz_status" = 0 ]; then
    verdict "fixed-seed fuzz" "$clean/$ran fuzzers without findings" 0
  else
    verdict "fixed-seed fuzz" "$clean/$ran fuzzers without findings; FAILED (see the fuzz: lines above)" 1
  fi
else
  verdict "fixed-seed fuzz" "skipped (clang++-14 is missing)" 0
fi

echo
echo "test: summary"
for line in "${summary[@]}"; do echo "test:   $line"; done
if [ "$failures" -gt 0 ]; then
  echo "test: FAILED ($failures of ${#summary[@]} stages)"
  exit 1
fi
echo "test: all ${#summary[@]} stages passed"
