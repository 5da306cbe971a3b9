#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/, clang 14) and runs each for SECONDS (default 60), or only
# the named ones: bash scripts/fuzz.sh [SECONDS] [scene template prefs ...]
# Seeds come from the project's own assets and fuzz/seeds; what a run learns is kept in
# build-fuzz/corpus/NAME, and a crash or leak leaves its input in build-fuzz/artifacts/ and fails
# the script. FUZZ_JOBS sets the build's parallelism (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
all=(scene template prefs input_script wav animator settings gameplay_input navmesh_cache)
names=("$@")
[ ${#names[@]} -eq 0 ] && names=("${all[@]}")

CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIMORPH_FUZZ=ON \
  -DTRIMORPH_TESTS=OFF -DTRIMORPH_BENCH=OFF >/dev/null
targets=()
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
# The navigation cache's seed is a tile the game itself writes.
[[ " ${names[*]} " == *" navmesh_cache "* ]] && targets+=(trimorph)
cmake --build build-fuzz -j"${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

# Seed folders are staged from the sources each run, so they follow the assets as they change.
seeds=build-fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{scene,template,settings,input}
cp assets/scenes/*.json "$seeds/scene/"
cp assets/templates/*.json assets/scenes/*.json "$seeds/template/"
cp assets/settings.json "$seeds/settings/"
cp tests/forms/scripts/*.txt fuzz/seeds/input/*.txt "$seeds/input/"
if [[ " ${targets[*]} " == *" trimorph "* ]]; then
  mkdir -p "$seeds/navmesh_cache"
  XDG_CACHE_HOME="$PWD/$seeds/navcache-home" build-fuzz/trimorph --headless --scene Gameplay --frames 5 \
    --data-dir "$seeds/navcache-data" >/dev/null
  # The file is a 40-byte header the harness writes itself, then the tile.
  for f in "$seeds"/navcache-home/trimorph/navmesh-*.bin; do tail -c +41 "$f" >"$seeds/navmesh_cache/$(basename "$f")"; done
fi
# The scene dictionary also holds every registered component type, field and operation name.
{
  cat fuzz/dict/json.dict fuzz/dict/scene.dict
  grep -rhoE 'TypeRegistry::add<[^>]*>\("[^"]+"\)' src | sed -E 's/.*\("([^"]+)"\)/"\\"\1\\""/'
  grep -rhoE '\.(field|call)\("[^"]+"' src | sed -E 's/.*\("([^"]+)"/"\\"\1\\""\n"\1"/'
} | sort -u >"$seeds/scene.dict"

seed_dirs() {
  case "$1" in
    scene) echo "$seeds/scene" ;;
    template) echo "$seeds/template" ;;
    prefs) echo "fuzz/seeds/prefs" ;;
    input_script | gameplay_input) echo "$seeds/input" ;;
    wav) echo "assets/audio" ;;
    animator) echo "assets/animators" ;;
    settings) echo "$seeds/settings" ;;
    navmesh_cache) echo "$seeds/navmesh_cache" ;;
  esac
}
dict_of() {
  case "$1" in
    scene | template) echo "$seeds/scene.dict" ;;
    prefs) cat fuzz/dict/json.dict fuzz/dict/prefs.dict >"$seeds/prefs.dict" && echo "$seeds/prefs.dict" ;;
    input_script | gameplay_input) echo "fuzz/dict/input.dict" ;;
    wav) echo "fuzz/dict/wav.dict" ;;
    animator) cat fuzz/dict/json.dict fuzz/dict/animator.dict >"$seeds/animator.dict" && echo "$seeds/animator.dict" ;;
    settings) cat fuzz/dict/json.dict fuzz/dict/settings.dict >"$seeds/settings.dict" && echo "$seeds/settings.dict" ;;
    navmesh_cache) echo "fuzz/dict/navmesh.dict" ;;
  esac
}

mkdir -p build-fuzz/artifacts
failed=()
for n in "${names[@]}"; do
  corpus=build-fuzz/corpus/$n
  mkdir -p "$corpus"
  echo "fuzz: $n for ${seconds}s"
  # A leak or sanitizer report counts as a finding; -timeout and -rss_limit_mb catch hangs and runaway memory.
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/fuzz/fuzz_$n" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$n-" -dict="$(dict_of "$n")" "$corpus" $(seed_dirs "$n") \
    >"build-fuzz/$n.log" 2>&1; then
    failed+=("$n")
    tail -n 40 "build-fuzz/$n.log"
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "build-fuzz/$n.log" | tr '\n' ' '
    echo
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]} (inputs in build-fuzz/artifacts/, logs in build-fuzz/NAME.log)"
  exit 1
fi
