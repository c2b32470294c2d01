#!/usr/bin/env bash
# Takes docs/screenshot.png: the window right after its first run of 1000 points, on a virtual
# X display (Xvfb), clicked with xdotool and photographed with ImageMagick's import.
# Builds nothing. Usage: [SCALE=N] scripts/screenshot.sh [EXECUTABLE [OUTPUT]]
# (default build/dev/app/circle-area and docs/screenshot.png). With SCALE, a whole number,
# the window is scaled by it (QT_SCALE_FACTOR), as on a screen of SCALE × 96 dots per inch,
# and the picture goes to docs/screenshot-<SCALE × 100>.png unless OUTPUT is given:
# SCALE=2 scripts/screenshot.sh takes docs/screenshot-200.png. With VIEW=convergence it makes
# runs of 1000, 100,000 and 10,000,000 points instead and photographs the Convergence window
# (docs/convergence.png unless OUTPUT is given).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/dev/app/circle-area}
scale=${SCALE:-1}
view=${VIEW:-main}
if [ "$view" = convergence ]; then
    output=${2:-$top/docs/convergence.png}
elif [ "$scale" = 1 ]; then
    output=${2:-$top/docs/screenshot.png}
else
    output=${2:-$top/docs/screenshot-$((scale * 100)).png}
fi

if [ ! -x "$program" ]; then
    echo "screenshot.sh: $program is not built; build it first (scripts/run.sh does)" >&2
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
[ -n "$display" ] || { echo "screenshot.sh: no free X display number" >&2; exit 1; }

# The window, 947 x 723 at 192, 107 in the design, takes SCALE times that in device pixels.
Xvfb "$display" -screen 0 $((1280 * scale))x$((900 * scale))x24 -nolisten tcp >/dev/null 2>&1 &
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
[ -n "$window" ] || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }
sleep 0.5
# The Run button: 105 x 33 at 16, 552 in the left panel, which starts at the window's corner;
# xdotool counts device pixels.
run() {
    xdotool mousemove --window "$window" $((68 * scale)) $((568 * scale)) click 1
}
if [ "$view" = convergence ]; then
    # The count box: 137 x 21 at 16, 512.
    for count in 1000 100000 10000000; do
        xdotool mousemove --window "$window" $((84 * scale)) $((522 * scale)) click --repeat 3 1
        xdotool type --window "$window" "$count"
        run
        # Until the bar is back at 0 and the results are in: the longest run takes seconds.
        sleep $((count / 2000000 + 1))
    done
    xdotool key --window "$window" ctrl+shift+g
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Convergence$' | head -n 1)
    [ -n "$window" ] || { echo "screenshot.sh: the Convergence window did not appear" >&2; exit 1; }
    sleep 1
    mkdir -p "$(dirname "$output")"
    import -window "$window" "$output"
    echo "wrote $output"
    exit 0
fi
run
# A run of 1000 points takes milliseconds; the wait leaves the chart its repaint.
sleep 1
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "wrote $output"
