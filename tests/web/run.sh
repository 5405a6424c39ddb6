#!/usr/bin/env bash
# Runs the browser build's tests (node's test runner, headless Chromium through playwright-core)
# against build/web and the native build in build/release, which both must be built. Installs
# playwright-core from the npm registry into tests/web/node_modules when it is not there in the
# version package-lock.json names; it uses the system's Chromium and downloads no browser.
set -euo pipefail
cd "$(dirname "$0")"
wanted=$(node -p "require('./package-lock.json').packages['node_modules/playwright-core'].version")
have=$(node -p "try { require('./node_modules/playwright-core/package.json').version } catch (e) { '' }")
if [[ "$wanted" != "$have" ]]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
fi
node --test --test-timeout=300000 node.test.js game.test.js touch.test.js tour.test.js replay.test.js session.test.js kit.test.js app.test.js
