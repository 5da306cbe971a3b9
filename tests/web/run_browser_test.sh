#!/usr/bin/env bash
# Installs the browser test's one npm package (playwright-core, pinned by package-lock.json; it never
# downloads a browser) when it is missing or out of date, then runs the test on the built page.
#   run_browser_test.sh PAGE_DIR [SCREENSHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
want=$(node -p 'require("./package-lock.json").packages["node_modules/playwright-core"].version')
have=$(node -p 'require("./node_modules/playwright-core/package.json").version' 2>/dev/null || true)
if [[ $want != "$have" ]]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
cd - >/dev/null
exec node "$here/browser_test.mjs" "$@"
