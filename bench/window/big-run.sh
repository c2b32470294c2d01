#!/usr/bin/env bash
# Runs the largest count the window accepts, 2147483647 points (or the count given), through
# the real window, headless, and compares its three result lines with circle-area-cli's for
# the same count. Prints how often the chart repainted and the peak resident memory. Needs
# about 18 GB of free memory and a minute or two; builds nothing.
# Usage: bench/window/big-run.sh [COUNT [BUILD_DIRECTORY]] (default 2147483647, build/release).
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
count=${1:-2147483647}
build=${2:-$top/build/release}
window=$build/bench/window/big_run
cli=$build/cli/circle-area-cli
for program in "$window" "$cli"; do
    if [ ! -x "$program" ]; then
        echo "big-run.sh: $program is not built (cmake --preset release && cmake --build --preset release)" >&2
        exit 1
    fi
done

report=$(mktemp)
expected=$(mktemp)
trap 'rm -f "$report" "$expected"' EXIT

echo "window: $count points"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$window" "$count" | tee "$report"
echo "command line: $count points"
"$cli" "$count" | tee "$expected"

if diff <(sed -n '/^result lines:$/,$p' "$report" | tail -n +2) "$expected" >/dev/null; then
    echo "big-run.sh: the window's three lines equal circle-area-cli's"
else
    echo "big-run.sh: the window's lines differ from circle-area-cli's" >&2
    exit 1
fi
paints=$(sed -n 's/^chart paints: [0-9]*, \([0-9.]*\) a second.*/\1/p' "$report")
if awk -v p="$paints" 'BEGIN { exit !(p < 20) }'; then
    echo "big-run.sh: the chart repainted only $paints times a second" >&2
    exit 1
fi
