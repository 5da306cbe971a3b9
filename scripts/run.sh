#!/usr/bin/env bash
# Builds the game and runs its main job headless. Extra arguments go to trimorph.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target trimorph
# By default: one mission of the gameplay scene played by a scripted pilot (robot to bird, a landing,
# a take-off and the finish zone), headless, with its progress kept in a throw-away data folder. The
# script ends the run once the won mission is saved; --frames only bounds a run that goes wrong.
if [ $# -eq 0 ]; then
  data=$(mktemp -d)
  trap 'rm -rf "$data"' EXIT
  set -- --headless --scene Gameplay --frames 6000 --input tests/forms/scripts/bird_to_finish.txt --data-dir "$data"
fi
build/trimorph "$@"
