#!/usr/bin/env bash
# Takes the set of screenshots that shows how the game looks: the menu (and its showcase mid-change),
# the shop with each robot, missions 1, 4, 7 and 10 mid-fight, a transformation, the tank, the
# bird and the endless run. Each shot is its own run of the game under a virtual display, driven by a short input
# script from a data folder that holds the mission and robot to play.
#
#   bash scripts/screenshots.sh [OUT_DIR]      (default: screenshots/)
#
# Needs a built game (build/trimorph) and xvfb-run.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
game="$root/build/trimorph"
out="${1:-$root/screenshots}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

[ -x "$game" ] || { echo "screenshots: build the game first (build/trimorph)" >&2; exit 1; }

# shot NAME SCENE PREFS_JSON SCRIPT FRAME...: one run, one PNG per frame (NAME.png, or NAME-FRAME.png)
shot() {
  local name="$1" scene="$2" prefs="$3" script="$4"
  shift 4
  local data="$work/$name"
  mkdir -p "$data"
  printf '%s\n' "$prefs" >"$data/prefs.json"
  printf '%s\n' "$script" >"$data/input.txt"
  local args=() last=0
  for f in "$@"; do
    if [ $# -eq 1 ]; then args+=(--screenshot "$f:$out/$name.png"); else args+=(--screenshot "$f:$out/$name-$f.png"); fi
    [ "$f" -gt "$last" ] && last="$f"
  done
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --scene "$scene" --data-dir "$data" --dt 0.016667 \
    --input "$data/input.txt" --frames $((last + 2)) "${args[@]}" >"$work/$name.log" 2>&1 ||
    { echo "screenshots: $name failed:" >&2; tail -5 "$work/$name.log" >&2; return 1; }
  echo "screenshots: $name"
}

# Fights: confirm the objective, step ahead and keep firing; the guns aim by themselves.
fight() {
  local s="10 click Canvas/ObjectiveDialog/OkButton"$'\n'"60 stick 0 0.4"$'\n'"150 stick release"
  for ((f = 70; f < 700; f += 6)); do s+=$'\n'"$f call Player/RoboPlayer/Gun#gunHandlerScript.FireButtonClickDown"; done
  printf '%s' "$s"
}
unlocked='"totalLevels": 10, "Bus2Status": 1, "Bus3Status": 1'

shot menu MBL "{\"SelectedBus\": 2, $unlocked}" "" 150
shot menu-showcase MBL "{\"SelectedBus\": 1}" "40 click Canvas/MainMenu/Showcase/RobotToTank" 90 115 150
shot shop MBL "{\"UserCash\": 1200}" "30 click Canvas/MainMenu/Buttons/PlayButton
120 click Canvas/Shop/Box/RightButton
200 click Canvas/Shop/Box/RightButton" 110 190 270
shot mission1 Gameplay "{\"CurrentLevel\": 1, \"SelectedBus\": 1, $unlocked}" "$(fight)" 330
shot mission4 Gameplay "{\"CurrentLevel\": 4, \"SelectedBus\": 2, $unlocked}" "$(fight)" 330
shot mission7 Gameplay "{\"CurrentLevel\": 7, \"SelectedBus\": 3, $unlocked}" "$(fight)" 330
shot mission10 Gameplay "{\"CurrentLevel\": 10, \"SelectedBus\": 1, $unlocked}" "$(fight)" 330
shot tank Gameplay "{\"CurrentLevel\": 3, \"SelectedBus\": 1, $unlocked}" "10 click Canvas/ObjectiveDialog/OkButton
80 call Player#ControlSwitchScript.Tank
200 stick 0 0.6" 100 125 300
shot bird Gameplay "{\"CurrentLevel\": 9, \"SelectedBus\": 2, $unlocked}" "10 click Canvas/ObjectiveDialog/OkButton
80 call Player#ControlSwitchScript.Bird
220 stick 0.2 0.3" 110 140 330
shot endless Gameplay "{\"CurrentLevel\": 2, \"SelectedBus\": 3, \"SelectedMode\": 2, $unlocked}" "30 click Canvas/ObjectiveDialog/OkButton
90 stick 1 0" 600
echo "screenshots: written to $out"
