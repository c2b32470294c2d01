#!/usr/bin/env bash
# Builds circle-area and starts it, on X or natively on Wayland (installing Qt's Wayland platform
# there when it is missing). Without a display it says so and runs circle-area-cli once with
# the window's initial count instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build run

# The program needs only its own dependencies: the tests and benchmarks the dev build holds are
# configured when their packages are there, and left out, not failed on, when they are not.
cmake --preset dev -DBUILD_TESTING=AUTO -DCIRCLE_AREA_BENCHMARKS=AUTO >/dev/null
cmake --build --preset dev --target circle-area circle-area-cli

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running circle-area-cli once instead."
    exec build/dev/cli/circle-area-cli
fi
# On a Wayland desktop without X (no DISPLAY), Qt's default platform would look for X; the
# window runs on Wayland natively instead, unless QT_QPA_PLATFORM says otherwise.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM=wayland
fi
exec build/dev/app/circle-area
