#!/usr/bin/env bash
# Runs the largest count the window accepts, 2147483647 points (or the count given), through
# the real window, headless, and compares its three result lines with circle-area-cli's for
# the same count. Prints how often the chart repainted, the peak resident memory, both runs'
# times, the window's over the command line's, and the window's system time (the kernel's share,
# most of it supplying fresh pages). Needs about 18 GB of free memory and a minute or two;
# builds nothing.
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
windowTimes=$(mktemp)
cliTimes=$(mktemp)
trap 'rm -f "$report" "$expected" "$windowTimes" "$cliTimes"' EXIT

# Wall-clock, user and system seconds of a command, into a file; its own output passes.
timed() {
    local into=$1
    shift
    local TIMEFORMAT='%R %U %S'
    { time "$@" 2>&3; } 3>&2 2>"$into"
}

echo "window: $count points"
timed "$windowTimes" env QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$window" "$count" >"$report"
cat "$report"
echo "command line: $count points"
timed "$cliTimes" "$cli" "$count" >"$expected"
cat "$expected"
read -r windowReal windowUser windowSystem <"$windowTimes"
read -r cliReal cliUser cliSystem <"$cliTimes"
echo "window run: ${windowReal} s (user ${windowUser} s, system ${windowSystem} s)"
echo "command-line run: ${cliReal} s (user ${cliUser} s, system ${cliSystem} s)"
awk -v w="$windowReal" -v c="$cliReal" -v s="$windowSystem" \
    'BEGIN { printf "window over command line: %.2f; the window'"'"'s system time %.0f %% of its run\n", w / c, 100 * s / w }'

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
