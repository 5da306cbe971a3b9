#!/usr/bin/env bash
# Takes the set of screenshots that shows how the game looks: the menu (and its showcase mid-change),
# the shop with each robot, the mission selection, missions 1, 4, 7 and 10 mid-fight, an explosion,
# a transformation, the tank, the bird, the revive panel and the complete dialog. Each shot is its own run of the game under a virtual display, driven by a short input
# script from a data folder that holds the mission and robot to play.
#
#   bash scripts/screenshots.sh [OUT_DIR]      (default: screenshots/)
#
# Needs a built game (build/trimorph, or the one TRIMORPH_GAME names) and xvfb-run. The shots run
# side by side, each on its own virtual display.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
game="${TRIMORPH_GAME:-$root/build/trimorph}"
out="${1:-$root/screenshots}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

[ -x "$game" ] || { echo "screenshots: build the game first (build/trimorph)" >&2; exit 1; }

# shot NAME SCENE PREFS_JSON SCRIPT FRAME...: one run, one PNG per frame (NAME.png, or NAME-FRAME.png)
shot() {
  local name="$1" scene="$2" prefs="$3" script="$4" display="$5"
  shift 5
  local data="$work/$name"
  mkdir -p "$data"
  printf '%s\n' "$prefs" >"$data/prefs.json"
  printf '%s\n' "$script" >"$data/input.txt"
  local args=() last=0
  for f in "$@"; do
    if [ $# -eq 1 ]; then args+=(--screenshot "$f:$out/$name.png"); else args+=(--screenshot "$f:$out/$name-$f.png"); fi
    [ "$f" -gt "$last" ] && last="$f"
  done
  xvfb-run -n "$display" -s "-screen 0 1280x720x24" "$game" --scene "$scene" --data-dir "$data" --dt 0.016667 \
    --input "$data/input.txt" --frames $((last + 2)) "${args[@]}" >"$work/$name.log" 2>&1 ||
    { echo "screenshots: $name failed:" >&2; tail -5 "$work/$name.log" >&2; return 1; }
  echo "screenshots: $name"
}

# queue NAME ...: runs shot in the background on the next free display number
pids=()
next_display=$((200 + RANDOM % 500))
queue() {
  local name="$1" scene="$2" prefs="$3" script="$4"
  shift 4
  next_display=$((next_display + 1))
  shot "$name" "$scene" "$prefs" "$script" "$next_display" "$@" &
  pids+=($!)
}

# Fights: confirm the objective, step ahead and keep firing; the guns aim by themselves.
fight() {
  local s="10 click Canvas/ObjectiveDialog/OkButton"$'\n'"60 stick 0 0.4"$'\n'"150 stick release"
  for ((f = 70; f < 700; f += 6)); do s+=$'\n'"$f call Player/RoboPlayer/Gun#gunHandlerScript.FireButtonClickDown"; done
  printf '%s' "$s"
}
unlocked='"totalLevels": 10, "Bus2Status": 1, "Bus3Status": 1'

queue menu MBL "{\"SelectedBus\": 2, $unlocked}" "" 150
queue menu-showcase MBL "{\"SelectedBus\": 1}" "40 click Canvas/MainMenu/Showcase/RobotToTank" 90 115 150
queue shop MBL "{\"UserCash\": 1200}" "30 click Canvas/MainMenu/Buttons/PlayButton
120 click Canvas/Shop/Box/RightButton
200 click Canvas/Shop/Box/RightButton" 110 190 270
queue levels MBL "{\"SelectedBus\": 1, \"totalLevels\": 4}" "30 click Canvas/MainMenu/Buttons/PlayButton
90 click Canvas/Shop/Box/SelectButton" 150
queue mission1 Gameplay "{\"CurrentLevel\": 1, \"SelectedBus\": 1, $unlocked}" "$(fight)" 300
queue mission4 Gameplay "{\"CurrentLevel\": 4, \"SelectedBus\": 2, $unlocked}" "$(fight)" 330
queue mission7 Gameplay "{\"CurrentLevel\": 7, \"SelectedBus\": 3, $unlocked}" "$(fight)" 330
queue mission10 Gameplay "{\"CurrentLevel\": 10, \"SelectedBus\": 1, $unlocked}" "$(fight)" 330
queue tank Gameplay "{\"CurrentLevel\": 3, \"SelectedBus\": 1, $unlocked}" "10 click Canvas/ObjectiveDialog/OkButton
80 call Player#ControlSwitchScript.Tank
200 stick 0 0.6" 100 125 300
queue bird Gameplay "{\"CurrentLevel\": 9, \"SelectedBus\": 2, $unlocked}" "10 click Canvas/ObjectiveDialog/OkButton
80 call Player#ControlSwitchScript.Bird
220 stick 0.2 0.3" 110 140 330
# Mission 1's second kill blows up in view about 4.5 s in; the fight is won by about 330 frames.
queue explosion Gameplay "{\"CurrentLevel\": 1, \"SelectedBus\": 1, $unlocked}" "$(fight)" 270 285
queue complete Gameplay "{\"CurrentLevel\": 1, \"SelectedBus\": 1, $unlocked}" "$(fight)" 560
queue endless Gameplay "{\"SelectedMode\": 2, \"SelectedBus\": 1, $unlocked}" "10 click Canvas/ObjectiveDialog/OkButton
40 stick 0 1" 400
# Walking into mission 3's group without firing: the robot falls and the revive panel counts down.
queue revive Gameplay "{\"CurrentLevel\": 3, \"SelectedBus\": 1, $unlocked}" "10 click Canvas/ObjectiveDialog/OkButton
60 stick 0 0.6" 600
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
[ "$failed" -eq 0 ] || { echo "screenshots: some shots failed" >&2; exit 1; }
echo "screenshots: written to $out"
