#!/usr/bin/env bash
# Builds the game and runs its main job headless. Extra arguments go to trimorph.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target trimorph
# By default, with a display: the game in its window from the menu, progress kept in the player's data
# folder. Without one: mission 1 of the gameplay scene won headless by a scripted player (a step
# ahead, then firing until every enemy is down), its progress kept in a throw-away data folder; the
# script ends the run once the won mission is saved, and --frames only bounds a run that goes wrong.
if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    set --
  else
    echo "run.sh: no display; playing a scripted mission headless instead of opening the window"
    data=$(mktemp -d)
    trap 'rm -rf "$data"' EXIT
    set -- --headless --scene Gameplay --frames 6000 --input tests/combat/scripts/win_mission1.txt --data-dir "$data"
  fi
fi
build/trimorph "$@"
