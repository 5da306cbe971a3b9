#!/usr/bin/env bash
# Installs the Debian packages the build needs; quiet and quick when all are present.
set -euo pipefail
packages=(g++ cmake make pkg-config libglm-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libbullet-dev librecast-dev
          # models: glTF 2.0 binaries
          libtinygltf-dev
          # the fuzzers: clang 14 with its libFuzzer and sanitizer runtimes
          clang-14 libclang-rt-14-dev
          # the window: SDL2, OpenGL through libepoxy, Dear ImGui, stb, the UI font; Xvfb and Mesa for its tests
          libsdl2-dev libepoxy-dev libimgui-dev libstb-dev fonts-dejavu-core xvfb xauth libgl1-mesa-dri)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
