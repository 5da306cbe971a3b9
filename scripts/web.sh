#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly + WebGL2) into build-web/: index.html, trimorph.js,
# trimorph.wasm and trimorph.data (the assets and the UI font), all a static web server needs; and
# build-web/node/ with the headless program for node (the cross-platform determinism test).
#   bash scripts/web.sh          build (installs the web toolchain first; see install-deps.sh --web)
#   bash scripts/web.sh serve    serve build-web/ on http://127.0.0.1:8023/ (PORT=... to change)
# SDL2, Bullet and Dear ImGui are built from Debian's source packages of the versions the native build
# links, once, into a cache folder keyed by their versions ($XDG_CACHE_HOME/trimorph/web-libs, else
# ~/.cache/trimorph/web-libs); a second build takes seconds. The user's apt configuration is left
# alone: the source lists and apt's state live in that cache folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web

if [[ ${1:-} == serve ]]; then
  port=${PORT:-8023}
  [[ -f $out/index.html ]] || { echo "web: build-web/index.html is missing; run bash scripts/web.sh first" >&2; exit 1; }
  echo "web: serving $out on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 - "$out" "$port" <<'EOF'
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])),
                                functools.partial(Handler, directory=sys.argv[1])).serve_forever()
EOF
fi
[[ $# -eq 0 ]] || { echo "usage: bash scripts/web.sh [serve]" >&2; exit 2; }

bash scripts/install-deps.sh --web
jobs=${WEB_JOBS:-$(nproc)}
# Debian's emscripten imports its optimiser's parser from the system's node modules.
export NODE_PATH=/usr/share/nodejs

# --- libraries (this block is part of the cache key: a change here builds them anew)
ver() { dpkg-query -W -f='${source:Version}' "$1"; }
sdl_v=$(ver libsdl2-dev) bullet_v=$(ver libbullet-dev) imgui_v=$(ver libimgui-dev)
headers_v="glm-$(ver libglm-dev).json-$(ver nlohmann-json3-dev).stb-$(ver libstb-dev)"
recipe=$(sed -n '/^# --- libraries/,/^# --- end of libraries/p' "$0" | sha256sum | cut -c1-10)
key="sdl2-$sdl_v.bullet-$bullet_v.imgui-$imgui_v.$headers_v.emscripten-$(emcc -dumpversion).$recipe"
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/trimorph/web-libs
prefix=$cache_root/$key
em_flags="-O2"

build_libraries() {
  local work=$cache_root/work-$$
  rm -rf "$work"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src" "$work/prefix/include" \
    "$work/prefix/lib"
  trap 'rm -rf "$work"' EXIT
  # Debian's own source index, fetched into the cache folder; the user's lists stay as they are.
  local codename mirror
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename main" \
    >"$work/apt/sources.list"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User=root)
  echo "web: fetching the sources of libsdl2 $sdl_v, bullet $bullet_v, imgui $imgui_v"
  "${apt[@]}" update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
  (cd "$work/src" && "${apt[@]}" source --download-only "libsdl2=$sdl_v" "bullet=$bullet_v" "imgui=$imgui_v" \
    >>"$work/apt.log" 2>&1) || { cat "$work/apt.log" >&2; exit 1; }
  # apt checked the files against the archive's signed index; the maintainers' own keys are not needed.
  for dsc in "$work"/src/*.dsc; do (cd "$work/src" && dpkg-source -x "$dsc" >>"$work/apt.log" 2>&1); done
  local sdl_src bullet_src imgui_src
  sdl_src=$(echo "$work"/src/libsdl2-*/) bullet_src=$(echo "$work"/src/bullet-*/) imgui_src=$(echo "$work"/src/imgui-*/)

  echo "web: building SDL2 for the browser (its configure runs a few hundred checks: minutes)"
  emcmake cmake -S "$sdl_src" -B "$work/sdl" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$work/prefix" >"$work/sdl.log" 2>&1 || { tail -30 "$work/sdl.log" >&2; exit 1; }
  { cmake --build "$work/sdl" -j"$jobs" && cmake --install "$work/sdl"; } >>"$work/sdl.log" 2>&1 ||
    { tail -30 "$work/sdl.log" >&2; exit 1; }

  echo "web: building Bullet for the browser"
  emcmake cmake -S "$bullet_src" -B "$work/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DINSTALL_LIBS=OFF \
    >"$work/bullet.log" 2>&1 || { tail -30 "$work/bullet.log" >&2; exit 1; }
  cmake --build "$work/bullet" -j"$jobs" --target LinearMath BulletCollision BulletDynamics >>"$work/bullet.log" 2>&1 ||
    { tail -30 "$work/bullet.log" >&2; exit 1; }
  find "$work/bullet" -name 'lib*.a' -exec cp {} "$work/prefix/lib/" \;
  (cd "$bullet_src/src" && find . -name '*.h' -exec install -D -m 644 {} "$work/prefix/include/bullet/{}" \;)

  echo "web: building Dear ImGui for the browser"
  mkdir -p "$work/imgui"
  local f objs=()
  for f in imgui imgui_draw imgui_tables imgui_widgets backends/imgui_impl_sdl backends/imgui_impl_opengl3; do
    em++ $em_flags -std=c++17 -DIMGUI_IMPL_OPENGL_ES3 -I"$imgui_src" -I"$work/prefix/include/SDL2" \
      -c "$imgui_src/$f.cpp" -o "$work/imgui/$(basename "$f").o"
    objs+=("$work/imgui/$(basename "$f").o")
  done
  emar rcs "$work/prefix/lib/libimgui.a" "${objs[@]}"
  mkdir -p "$work/prefix/include/imgui/backends"
  cp "$imgui_src"/*.h "$work/prefix/include/imgui/"
  cp "$imgui_src"/backends/imgui_impl_sdl.h "$imgui_src"/backends/imgui_impl_opengl3.h \
    "$work/prefix/include/imgui/backends/"
  cp "$imgui_src/LICENSE.txt" "$work/prefix/imgui-LICENSE.txt"

  # Header-only libraries from Debian's packages, each alone on the include path (never all of /usr/include,
  # whose C library headers are not the browser's).
  cp -r /usr/include/glm /usr/include/nlohmann "$work/prefix/include/"
  mkdir -p "$work/prefix/include/stb" && cp /usr/include/stb/*.h "$work/prefix/include/stb/"
  # Recast/Detour come from third_party/ (compiled with the game); its headers where the game looks.
  mkdir -p "$work/prefix/include/recastnavigation"
  cp "$root"/third_party/recastnavigation/{Recast,Detour,DetourCrowd}/Include/*.h "$work/prefix/include/recastnavigation/"

  rm -rf "$prefix"
  mv "$work/prefix" "$prefix"
  rm -rf "$work"
  trap - EXIT
}
# --- end of libraries

if [[ -f $prefix/lib/libSDL2.a && -f $prefix/lib/libimgui.a && -f $prefix/lib/libBulletDynamics.a ]]; then
  echo "web: libraries from the cache ($prefix)"
else
  mkdir -p "$cache_root"
  build_libraries
fi

echo "web: building the game"
mkdir -p "$out"
# -O2: measured, it keeps the .wasm well inside its budget, where -O3 inlines it larger.
emcmake cmake -S . -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-O2" -DTRIMORPH_WEB_PREFIX="$prefix" \
  -DTRIMORPH_WEB_OUT="$out" -DTRIMORPH_TESTS=OFF -DTRIMORPH_BENCH=OFF >"$out/cmake.log" 2>&1 ||
  { cat "$out/cmake.log" >&2; exit 1; }
cmake --build "$out/cmake" -j"$jobs"
ls -l "$out"/index.html "$out"/trimorph.{js,wasm,data} | awk '{print "web: " $5 " bytes  " $9}'
echo "web: gzipped: wasm $(gzip -9c "$out/trimorph.wasm" | wc -c) bytes, data $(gzip -9c "$out/trimorph.data" | wc -c) bytes"
echo "web: done; bash scripts/web.sh serve puts it on http://127.0.0.1:${PORT:-8023}/"
