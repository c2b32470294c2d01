#!/usr/bin/env bash
# Takes docs/experiment.png: the Experiment window after an experiment of 1000 runs of 10,000
# points, on a virtual X display (Xvfb), worked with xdotool's keys and photographed with
# ImageMagick's import, as scripts/screenshot.sh takes the main window.
# Builds nothing. Usage: [SCALE=N] scripts/experiment-screenshot.sh [EXECUTABLE [OUTPUT]]
# (default build/dev/app/circle-area and docs/experiment.png, docs/experiment-<SCALE × 100>.png
# with SCALE).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/dev/app/circle-area}
scale=${SCALE:-1}
if [ "$scale" = 1 ]; then
    output=${2:-$top/docs/experiment.png}
else
    output=${2:-$top/docs/experiment-$((scale * 100)).png}
fi

if [ ! -x "$program" ]; then
    echo "experiment-screenshot.sh: $program is not built; build it first (scripts/run.sh does)" >&2
    exit 1
fi
"$top/scripts/deps.sh" screenshot

display=
for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=:$n
        break
    fi
done
[ -n "$display" ] || { echo "experiment-screenshot.sh: no free X display number" >&2; exit 1; }

Xvfb "$display" -screen 0 $((1400 * scale))x$((950 * scale))x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$program" >/dev/null 2>&1 &
app=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
[ -n "$window" ] || { echo "experiment-screenshot.sh: the window did not appear" >&2; exit 1; }
sleep 0.5
# Ctrl+E opens the Experiment window with the focus on its runs; Tab goes to the points per run
# and on to Start, which Space presses.
# No window manager runs: the window is given the keyboard's focus by hand.
xdotool windowfocus --sync "$window"
xdotool key ctrl+e
experiment=$(timeout 30 xdotool search --sync --onlyvisible --name '^Experiment$' | head -n 1)
[ -n "$experiment" ] || { echo "experiment-screenshot.sh: the window did not appear" >&2; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$experiment"
xdotool key ctrl+a
xdotool type 1000
xdotool key Tab ctrl+a
xdotool type 10000
xdotool key Tab space
# 10,000,000 points take a fraction of a second; the wait leaves the charts their repaint.
sleep 3
mkdir -p "$(dirname "$output")"
import -window "$experiment" "$output"
echo "wrote $output"
