#!/usr/bin/env bash
# Each engine folder may include only itself and the folders below it (as CMakeLists.txt links
# them); prints every include that breaks this and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A below=(
  [core]=""
  [scene]="core"
  [physics]="core"
  [services]="core"
  [nav]="core physics"
  [present]="core scene"
  [readymade]="core scene physics services present"
  [runtime]="core scene physics services nav present readymade"
)
bad=0
for folder in src/platform/*/; do
  name=$(basename "$folder")
  if [[ -z "${below[$name]+set}" ]]; then
    echo "check-layers: src/platform/$name is not a known engine folder; add it here and in CMakeLists.txt"
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    used=$(sed -E 's#.*"platform/([A-Za-z]+)/.*#\1#' <<<"$hit")
    [[ "$used" == "$name" ]] && continue
    [[ " ${below[$name]} " == *" $used "* ]] && continue
    echo "check-layers: $hit (src/platform/$name may not include $used)"
    bad=1
  done < <(grep -rnE '#include "platform/[A-Za-z]+/' "$folder" || true)
done
exit $bad
