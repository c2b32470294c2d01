#!/usr/bin/env bash
# Builds circle-area and starts it. Without a display it says so and runs circle-area-cli once
# with the window's initial count instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build run

cmake --preset dev >/dev/null
cmake --build --preset dev --target circle-area circle-area-cli

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running circle-area-cli once instead."
    exec build/dev/cli/circle-area-cli
fi
exec build/dev/app/circle-area
