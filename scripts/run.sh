#!/usr/bin/env bash
# Builds the game and runs its main job headless. Extra arguments go to trimorph.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target trimorph
if [ $# -eq 0 ]; then set -- --headless --scene Demo --frames 600; fi
exec build/trimorph "$@"
