#!/usr/bin/env bash
# The determinism promise across platforms: the ten-mission autoplay, headless, prints the same lines
# natively and built for the browser (WebAssembly under node), byte for byte.
#   node_autoplay_test.sh NATIVE_BINARY NODE_JS ASSETS_DIR
set -euo pipefail
native=$1 node_js=$2 assets=$3
[[ -f $node_js ]] || { echo "node autoplay: $node_js is missing; build the page with bash scripts/web.sh"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
args=(--autoplay --headless --dt 0.02 --assets "$assets")
# Each run in its own data and cache folders, so neither reads what the other wrote.
XDG_CACHE_HOME=$tmp/native-cache "$native" "${args[@]}" --data-dir "$tmp/native-data" >"$tmp/native.txt" 2>&1 ||
  { echo "node autoplay: the native run failed:"; cat "$tmp/native.txt"; exit 1; }
XDG_CACHE_HOME=$tmp/node-cache node --no-experimental-fetch "$node_js" "${args[@]}" --data-dir "$tmp/node-data" \
  >"$tmp/node.txt" 2>&1 || { echo "node autoplay: the run under node failed:"; cat "$tmp/node.txt"; exit 1; }
if ! cmp -s "$tmp/native.txt" "$tmp/node.txt"; then
  echo "node autoplay: the lines differ (native <, node >):"
  diff "$tmp/native.txt" "$tmp/node.txt" | head -40
  exit 1
fi
echo "node autoplay: $(wc -l <"$tmp/native.txt") lines, identical; $(grep -c 'autoplay: mission .* won' "$tmp/native.txt") missions won"
