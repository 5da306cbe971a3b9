#!/usr/bin/env bash
# Runs each size of the chase benchmark in a process of its own (so the peak memory figure is that
# case's), pinned to one core, three times; prints the median of each figure over the three.
# bare:0 has each enemy's capsule on a kinematic body, bare:1 the capsule alone (no Rigidbody).
# Usage: bash bench/run_chase.sh [core] [build dir] [repetitions] [bare: 0, 1 or "0 1"]
set -euo pipefail
core=${1:-3}
build=${2:-build}
reps=${3:-3}
bares=${4:-0 1}
# One cache folder for the whole run: the first process builds the navigation mesh, the rest load it.
export TRIMORPH_CHASE_CACHE=$(mktemp -d)
trap 'rm -rf "$TRIMORPH_CHASE_CACHE"' EXIT
first=1
for bare in $bares; do
  for n in 10 100 1000; do
    taskset -c "$core" "$build/trimorph_bench" --benchmark_filter="ChaseAndShoot/$n/bare:$bare/" \
      --benchmark_counters_tabular=true --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
      2>/dev/null | grep -E "^Benchmark|_median" | { if [ "$first" = 1 ]; then cat; else grep -v "^Benchmark"; fi; }
    first=0
  done
done
