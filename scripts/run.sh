#!/usr/bin/env bash
# Builds the game and runs its main job headless. Extra arguments go to trimorph.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target trimorph
# By default, with a display: the game in its window from the menu, progress kept in the player's data
# folder. Without one: the whole game from a fresh install, headless, its progress kept in
# build/menu-road-data (emptied first): the menu (settings, shop, robot 1), mission 1 won by shooting
# its enemies, the next button into the mission selection, mission 2 won the same way, home, robot 2
# bought with the winnings and selected, the next mission started with it. The script ends the run
# once that last choice is saved, and --frames only bounds a run that goes wrong. Either way the run
# ends with one "Summary:" line: what was played, won and bought, and where the progress was saved.
if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    set -- --summary
  else
    echo "run.sh: no display; playing the game headless from the menu instead of opening the window"
    data=build/menu-road-data
    rm -rf "$data"
    set -- --headless --scene MBL --frames 8000 --input tests/menu/scripts/menu_road.txt --data-dir "$data" --summary
  fi
fi
build/trimorph "$@"
