#!/usr/bin/env bash
# Runs each size of the combat frame (mission 1 as placed, then 10, 100 and 1,000 generated enemies,
# everything chasing and shooting) in a process of its own, pinned to one core, and prints the median
# CPU time per frame over the repetitions with the process's peak resident memory (MB).
# Usage: bash bench/run_combat.sh [core] [build dir] [repetitions]
set -euo pipefail
core=${1:-3}
build=${2:-build}
reps=${3:-3}
printf '%-8s %12s %12s %10s\n' enemies cpu_median wall_median peak_MB
for n in 0 10 100 1000; do
  out=$(mktemp)
  /usr/bin/time -o "$out.peak" -f '%M' taskset -c "$core" "$build/trimorph_bench" \
    --benchmark_filter="BM_CombatFrame/$n/0\$" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$out" 2>/dev/null
  peak=$(tail -1 "$out.peak")
  # one repetition prints the run itself, more print their median
  line=$(grep '_median' "$out" | head -1 || true)
  [ -n "$line" ] || line=$(grep '^"BM_' "$out" | head -1)
  # csv: name,iterations,real_time,cpu_time,time_unit,...
  wall=$(echo "$line" | cut -d, -f3); cpu=$(echo "$line" | cut -d, -f4); unit=$(echo "$line" | cut -d, -f5)
  printf '%-8s %10.1f%s %10.1f%s %10.1f\n' "$([ "$n" = 0 ] && echo "mission1" || echo "$n")" \
    "$cpu" "$unit" "$wall" "$unit" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
  rm -f "$out" "$out.peak"
done
