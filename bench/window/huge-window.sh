#!/usr/bin/env bash
# Resizes the real window, headless, to a huge size (40000 x 40000 by default, as a window
# system allows) after a run, and back, and judges the resident memory: at the huge size the
# process may hold the window system's own picture of the window (4 bytes a pixel), what the
# chart booked with its memory guard, and 512 MiB for everything else; nothing more, so no
# picture of the chart outside the guard. Back at its own size the chart books what it did
# before. Needs the window's size in free memory (6 GiB at 40000 x 40000); builds nothing.
# Usage: bench/window/huge-window.sh [WIDTH HEIGHT [BUILD_DIRECTORY]] (default build/release).
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
width=${1:-40000}
height=${2:-40000}
build=${3:-$top/build/release}
program=$build/bench/window/huge_window
if [ ! -x "$program" ]; then
    echo "huge-window.sh: $program is not built (cmake --preset release && cmake --build --preset release)" >&2
    exit 1
fi

report=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" "$width" "$height" 2>/dev/null)
echo "$report"
field() { # field LINE-PREFIX NAME UNIT: the number before UNIT after NAME on that line
    echo "$report" | sed -n "s/^$1: .*$2 \([0-9.]*\) $3.*/\1/p"
}
peak=$(field huge peak MiB)
booked=$(field huge "booked by the chart" bytes)
bookedBefore=$(field "own size" "booked by the chart" bytes)
bookedAfter=$(field "own size again" "booked by the chart" bytes)
if [ -z "$peak" ] || [ -z "$booked" ] || [ -z "$bookedAfter" ]; then
    echo "huge-window.sh: the window did not report its memory at every size" >&2
    exit 1
fi
window=$(awk -v w="$width" -v h="$height" 'BEGIN { printf "%.0f", w * h * 4 / 1048576 }')
booked=$(awk -v b="$booked" 'BEGIN { printf "%.0f", b / 1048576 }')
if ! awk -v p="$peak" -v w="$window" -v b="$booked" 'BEGIN { exit !(p <= w + b + 512) }'; then
    echo "huge-window.sh: peak resident $peak MiB at ${width}x$height, more than the window's" \
        "own $window MiB, the chart's booked $booked MiB and 512 MiB" >&2
    exit 1
fi
if [ "$bookedAfter" != "$bookedBefore" ]; then
    echo "huge-window.sh: the chart booked $bookedBefore bytes before and $bookedAfter after" >&2
    exit 1
fi
echo "huge-window.sh: peak resident $peak MiB at ${width}x$height (the window's own picture" \
    "$window MiB, booked by the chart $booked MiB); back at its own size the chart books" \
    "$bookedAfter bytes as before"
