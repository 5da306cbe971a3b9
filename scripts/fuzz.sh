#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/, clang 14) and runs each for SECONDS (default 60), or only
# the named ones: bash scripts/fuzz.sh [SECONDS] [scene template prefs ...]
# With --fixed in place of SECONDS each makes a short run of a fixed number of inputs from a fixed
# seed, starting from the kept inputs alone (the test command's fuzz stage).
# Seeds come from the project's own assets, fuzz/seeds, fuzz/corpus and fuzz/regressions; what a
# run learns is kept in build-fuzz/corpus/NAME, and a crash or leak leaves its input in
# build-fuzz/artifacts/ and fails the script. It ends with one line a fuzzer: executions, coverage,
# findings. FUZZ_JOBS sets the build's parallelism (default: nproc), FUZZ_PARALLEL how many
# fuzzers run at once (default 1), FUZZ_TIMEOUT the seconds one input may take before it counts as
# a hang (default 20; more on a machine so loaded that the fuzzers wait for a core). The test
# command does not fuzz at random: it replays what is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
fixed=0
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
elif [ $# -gt 0 ] && [ "$1" = --fixed ]; then
  fixed=1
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

# What fuzzing kept in the repository: a small corpus and every input a fuzzer ever found.
kept_dirs() {
  for d in "fuzz/corpus/$1" "fuzz/regressions/$1"; do
    [ -d "$d" ] && echo "$d"
  done
}

# Inputs a fixed run makes: a few seconds each on a free core (the gameplay harnesses play 60-240
# frames of the gameplay scene an input; the parsers take microseconds).
fixed_runs() {
  case "$1" in
    input_script | wav | animator) echo 20000 ;;
    gameplay_input | navmesh_cache) echo 60 ;;
    *) echo 1500 ;;
  esac
}

# One fuzzer's run, in the background when several run at once: its log, then its exit status in
# build-fuzz/NAME.status.
run_one() {
  local n=$1 corpus=build-fuzz/corpus/$1 status=0 limit=(-max_total_time="$seconds")
  if [ "$fixed" = 1 ]; then
    # What it learns goes to a fresh folder, so the next fixed run starts where this one did.
    corpus=build-fuzz/fixed/corpus/$n
    rm -rf "$corpus"
    limit=(-runs="$(fixed_runs "$n")" -seed=1)
  fi
  mkdir -p "$corpus"
  # A leak or sanitizer report counts as a finding; -timeout and -rss_limit_mb catch hangs and runaway memory.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/fuzz/fuzz_$n" "${limit[@]}" -timeout="${FUZZ_TIMEOUT:-20}" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$n-" -dict="$(dict_of "$n")" "$corpus" $(seed_dirs "$n") $(kept_dirs "$n") \
    >"$out/$n.log" 2>&1 || status=$?
  echo "$status" >"$out/$n.status"
}

# A fixed run's logs and corpus are kept apart from the open-ended runs' (which may be going on).
out=build-fuzz
[ "$fixed" = 1 ] && out=build-fuzz/fixed
mkdir -p build-fuzz/artifacts "$out"
# FUZZ_PARALLEL runs that many fuzzers at once (default 1: one after the other).
parallel=${FUZZ_PARALLEL:-1}
if [ "$fixed" = 1 ]; then
  echo "fuzz: ${names[*]}, a fixed run each from seed 1, $parallel at a time"
else
  echo "fuzz: ${names[*]} for ${seconds}s each, $parallel at a time"
fi
for n in "${names[@]}"; do
  rm -f "$out/$n.status"
  if [ "$parallel" -le 1 ]; then
    run_one "$n"
  else
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    run_one "$n" &
  fi
done
wait
failed=()
for n in "${names[@]}"; do
  log=$out/$n.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -n 1)
  if [ "$(cat "$out/$n.status" 2>/dev/null || echo 1)" != 0 ]; then
    failed+=("$n")
    tail -n 40 "$log"
    echo "fuzz: $n: FINDING after ${runs:-?} executions ($cov): $(grep -oE 'Test unit written to [^ ]+' "$log" | tail -n 1)"
  else
    echo "fuzz: $n: ${runs:-?} executions, $cov, no findings"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]} (inputs in build-fuzz/artifacts/, logs in $out/NAME.log);"
  echo "fuzz: once mended, keep each input in fuzz/regressions/NAME/ so the test command replays it"
  exit 1
fi
