#!/usr/bin/env bash
# Installs the Debian packages the build needs; quiet and quick when all are present. With --web also
# the browser build's toolchain (scripts/web.sh) and its test's browser.
set -euo pipefail
packages=(g++ cmake make pkg-config libglm-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libbullet-dev librecast-dev
          # models: glTF 2.0 binaries
          libtinygltf-dev
          # the fuzzers: clang 14 with its libFuzzer and sanitizer runtimes
          clang-14 libclang-rt-14-dev
          # the window: SDL2, OpenGL through libepoxy, Dear ImGui, stb, the UI font; Xvfb and Mesa for its tests
          libsdl2-dev libepoxy-dev libimgui-dev libstb-dev fonts-dejavu-core xvfb xauth libgl1-mesa-dri
          # the shaders' test compiles each as GLSL ES 3.00 too
          glslang-tools)
if [[ ${1:-} == --web ]]; then
  # emscripten and ninja build the page; dpkg-dev unpacks Debian's source packages of SDL2, Bullet and
  # Dear ImGui; chromium and npm run the browser test (npm's playwright-core drives Debian's chromium).
  packages+=(emscripten ninja-build dpkg-dev chromium python3)
  # A node that came with its own npm (not Debian's) keeps it.
  command -v npm >/dev/null || packages+=(npm)
fi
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
