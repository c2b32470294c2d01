#!/usr/bin/env bash
# Takes docs/screenshot-200.png: the window at 200 % (QT_SCALE_FACTOR=2, as on a screen of 192
# dots per inch) right after its first run of 1000 points, as scripts/screenshot.sh does at
# 100 %. Builds nothing. Usage: scripts/screenshot-hidpi.sh [EXECUTABLE [OUTPUT]]
# (default build/dev/app/circle-area and docs/screenshot-200.png).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
SCALE=2 exec "$top/scripts/screenshot.sh" "${1:-$top/build/dev/app/circle-area}" \
    "${2:-$top/docs/screenshot-200.png}"
