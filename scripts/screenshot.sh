#!/usr/bin/env bash
# Takes docs/screenshot.png: the window right after its first run of 1000 points, on a virtual
# X display (Xvfb), clicked with xdotool and photographed with ImageMagick's import.
# Builds nothing. Usage: [SCALE=N] [SCREEN=WxH] scripts/screenshot.sh [EXECUTABLE [OUTPUT]]
# (default build/dev/app/circle-area and docs/screenshot.png). With SCALE (1, 1.5, 2 ...),
# the window is scaled by it (QT_SCALE_FACTOR), as on a screen of SCALE × 96 dots per inch,
# and the picture goes to docs/screenshot-<SCALE × 100>.png unless OUTPUT is given:
# SCALE=2 scripts/screenshot.sh takes docs/screenshot-200.png. SCREEN is the screen's size in
# logical pixels (1280x900 by default): 1366 x 768 at 100 % is SCREEN=1366x768, 1920 x 1080 at
# 150 % SCREEN=1280x720 SCALE=1.5, at 200 % SCREEN=960x540 SCALE=2; with it the picture goes
# to docs/<VIEW>-<SCREEN>-<SCALE × 100>.png unless OUTPUT is given. With VIEW=convergence it makes
# runs of 1000, 100,000 and 10,000,000 points instead and photographs the Convergence window
# (docs/convergence.png unless OUTPUT is given), with INDEPENDENT=1 after Add Independent Runs
# (docs/convergence-independent.png unless OUTPUT is given); with VIEW=experiment it opens the Experiment
# window, makes an experiment of 1000 runs of 10,000 points with the keys alone and photographs
# that window (docs/experiment.png unless OUTPUT is given), its runs drawn the way WAY says:
# independent (the window's default), restarting or carried-on. With VIEW=experiment-ways it
# opens two Experiment windows side by side, makes the same experiment restarting in the left
# one and independent in the right one, both at once, and puts the two pictures side by side
# (docs/experiment-ways.png unless OUTPUT is given).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/dev/app/circle-area}
scale=${SCALE:-1}
view=${VIEW:-main}
screen=${SCREEN:-}
percent=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 100 + 0.5 }')
if [ -n "$screen" ]; then
    output=${2:-$top/docs/$view-$screen-$percent.png}
elif [ "$view" = convergence ] && [ -n "${INDEPENDENT:-}" ]; then
    output=${2:-$top/docs/convergence-independent.png}
elif [ "$view" = convergence ]; then
    output=${2:-$top/docs/convergence.png}
elif [ "$view" = experiment ]; then
    output=${2:-$top/docs/experiment.png}
elif [ "$view" = experiment-ways ]; then
    output=${2:-$top/docs/experiment-ways.png}
elif [ "$scale" = 1 ]; then
    output=${2:-$top/docs/screenshot.png}
else
    output=${2:-$top/docs/screenshot-$percent.png}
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
# Two Experiment windows of 1000 x 720 side by side need a wider screen.
width=1280
[ "$view" = experiment-ways ] && width=2080
# SCREEN gives the screen's logical size instead; SCALE may be a fraction (1.5).
logical=${screen:-${width}x900}
device=$(awk -v s="$scale" -v size="$logical" 'BEGIN { split(size, d, "x");
    printf "%dx%d", d[1] * s + 0.5, d[2] * s + 0.5 }')
Xvfb "$display" -screen 0 "${device}x24" -nolisten tcp >/dev/null 2>&1 &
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
# The Run button: 105 x 33 at 16, 552 in the left panel, which starts at the window's corner,
# and the count box, 137 x 21 at 16, 512; xdotool counts device pixels. On a SCREEN smaller
# than the design the window is the design scaled, its controls elsewhere: there the keys
# work it (Run has the focus when the window opens, Tab goes on to the count box, Enter
# presses a focused Run), the window given the keyboard's focus by hand.
if [ -n "$screen" ]; then
    xdotool windowfocus --sync "$window"
    run() { xdotool key Return; }
    count() {
        xdotool key Tab ctrl+a
        xdotool type "$1"
        xdotool key shift+Tab
    }
else
    run() {
        xdotool mousemove --window "$window" "$(awk -v s="$scale" 'BEGIN { print int(68 * s) }')" \
            "$(awk -v s="$scale" 'BEGIN { print int(568 * s) }')" click 1
    }
    count() {
        xdotool mousemove --window "$window" "$(awk -v s="$scale" 'BEGIN { print int(84 * s) }')" \
            "$(awk -v s="$scale" 'BEGIN { print int(522 * s) }')" click --repeat 3 1
        xdotool type --window "$window" "$1"
    }
fi
if [ "$view" = convergence ]; then
    for count in 1000 100000 10000000; do
        count "$count"
        run
        # Until the bar is back at 0 and the results are in: the longest run takes seconds.
        sleep $((count / 2000000 + 1))
    done
    xdotool key --window "$window" ctrl+shift+g
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Convergence$' | head -n 1)
    [ -n "$window" ] || { echo "screenshot.sh: the Convergence window did not appear" >&2; exit 1; }
    sleep 1
    if [ -n "${INDEPENDENT:-}" ]; then
        # Alt+A presses Add Independent Runs: 20 runs of the latest count, seed 1.
        xdotool windowfocus --sync "$window"
        xdotool key alt+a
        sleep 3
    fi
    mkdir -p "$(dirname "$output")"
    import -window "$window" "$output"
    echo "wrote $output"
    exit 0
fi
# In the focused Experiment window: the way (Alt+W, then the way box's Home and Down), 1000 runs
# of 10,000 points (Alt+R; Tab goes on to the points per run and to Start, which Space presses).
experiment() { # way
    xdotool key alt+w Home
    case $1 in
    restarting) xdotool key Down ;;
    carried-on) xdotool key Down Down ;;
    independent) ;;
    *) echo "screenshot.sh: WAY is independent, restarting or carried-on, not $1" >&2; exit 1 ;;
    esac
    xdotool key alt+r ctrl+a
    xdotool type 1000
    xdotool key Tab ctrl+a
    xdotool type 10000
    xdotool key Tab space
}
if [ "$view" = experiment ] || [ "$view" = experiment-ways ]; then
    # Ctrl+E opens the Experiment window. No window manager runs: the windows are given the
    # keyboard's focus by hand.
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+e
    left=$(timeout 30 xdotool search --sync --onlyvisible --name '^Experiment$' | head -n 1)
    [ -n "$left" ] || { echo "screenshot.sh: the Experiment window did not appear" >&2; exit 1; }
    sleep 0.5
    xdotool windowfocus --sync "$left"
    mkdir -p "$(dirname "$output")"
    if [ "$view" = experiment ]; then
        experiment "${WAY:-independent}"
        # 10,000,000 points take a fraction of a second; the wait leaves the charts their repaint.
        sleep 3
        import -window "$left" "$output"
        echo "wrote $output"
        exit 0
    fi
    # Ctrl+N in it opens a second one.
    xdotool windowmove --sync "$left" 0 0
    xdotool key ctrl+n
    right=$(timeout 30 xdotool search --sync --onlyvisible --name '^Experiment 2$' | head -n 1)
    [ -n "$right" ] || { echo "screenshot.sh: the second Experiment window did not appear" >&2; exit 1; }
    xdotool windowmove --sync "$right" $((1040 * scale)) 0
    sleep 0.5
    xdotool windowfocus --sync "$left"
    experiment restarting
    xdotool windowfocus --sync "$right"
    experiment independent
    sleep 3
    pictures=$(mktemp -d)
    import -window "$left" "$pictures/left.png"
    import -window "$right" "$pictures/right.png"
    convert "$pictures/left.png" "$pictures/right.png" -background white -splice $((16 * scale))x0 +append -chop $((16 * scale))x0 "$output"
    rm -r "$pictures"
    echo "wrote $output"
    exit 0
fi
run
# A run of 1000 points takes milliseconds; the wait leaves the chart its repaint.
sleep 1
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "wrote $output"
