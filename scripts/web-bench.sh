#!/usr/bin/env bash
# The page's benchmark (bench/web/page-bench.mjs): builds the page and the native build's
# core timer, then times both side by side in one run, the page in headless Chromium.
# Usage: scripts/web-bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/web.sh --build
cmake --preset ci >/dev/null
cmake --build --preset ci --target web_core_time -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
(cd web && npm ci --no-audit --no-fund --loglevel=error)
node bench/web/page-bench.mjs "$@"
