#!/usr/bin/env bash
# Runs each size of the chase benchmark in a process of its own (so the peak memory figure is that
# case's), pinned to one core. Usage: bash bench/run_chase.sh [core] [build dir]
set -euo pipefail
core=${1:-3}
build=${2:-build}
for n in 10 100 1000; do
  taskset -c "$core" "$build/trimorph_bench" --benchmark_filter="ChaseAndShoot/$n/" \
    --benchmark_counters_tabular=true 2>/dev/null | grep ChaseAndShoot
done
