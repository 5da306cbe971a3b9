#!/usr/bin/env bash
# Runs a command under a fresh virtual display (Xvfb with Mesa's software OpenGL). Exits 77 (skipped)
# when no virtual display can start here, so the window's tests skip rather than fail.
set -uo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "display tests skipped: xvfb-run is not installed (Debian package xvfb)"
  exit 77
fi
if ! xvfb-run -a -s "-screen 0 1280x720x24" true >/dev/null 2>&1; then
  echo "display tests skipped: Xvfb cannot start here"
  exit 77
fi
# No sound card in CI: the dummy driver opens a device that plays nowhere, unless the caller chose one.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export LIBGL_ALWAYS_SOFTWARE=1
# Under the sanitizers: what the display and OpenGL libraries keep until exit is theirs, not a leak of ours.
supp="$(cd "$(dirname "$0")/.." && pwd)/tests/app/viewer/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp:print_suppressions=0"
exec xvfb-run -a -s "-screen 0 1280x720x24" "$@"
