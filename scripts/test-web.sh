#!/usr/bin/env bash
# Builds the page and runs its tests in headless Chromium (node's test runner driving Debian's
# chromium through puppeteer-core, installed with `npm ci` from web/package-lock.json). They
# compare the page with the command-line tool of the ci build (build/ci), which is built first
# when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh web
scripts/web.sh --build
if [ ! -x build/ci/cli/circle-area-cli ]; then
    cmake --preset ci >/dev/null
    cmake --build --preset ci --target circle-area-cli -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
fi
(cd web && npm ci --no-audit --no-fund --loglevel=error)
# One file at a time: each starts a browser of its own.
cd web
for file in tests/*.test.mjs; do
    node --test "$file"
done
