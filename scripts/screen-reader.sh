#!/usr/bin/env bash
# Works the window as a blind user would, under the Orca screen reader on a virtual X display,
# and writes what Orca says to a file: speech-dispatcher's generic module writes each utterance
# there, with the time, instead of to a synthesiser. Each step is marked in the file with a line
# "=== step". Installs Orca and what it needs when missing; builds nothing.
# Usage: scripts/screen-reader.sh [EXECUTABLE [SPEECH_FILE]]
# (default build/dev/app/circle-area and build/screen-reader/speech.txt). LONG_RUN (default
# 30000000) is the count of the long run whose progress is listened to. SCENARIO=windows works
# the new windows instead: an experiment started with Alt+S to its end, a field's error, a stop,
# the Convergence window read by its table, and a paused and stepped run.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/dev/app/circle-area}
speech=${2:-$top/build/screen-reader/speech.txt}
long_run=${LONG_RUN:-30000000}

if [ ! -x "$program" ]; then
    echo "screen-reader.sh: $program is not built; build it first (scripts/run.sh does)" >&2
    exit 1
fi
"$top/scripts/deps.sh" run screen-reader

mkdir -p "$(dirname "$speech")"
speech=$(cd "$(dirname "$speech")" && pwd)/$(basename "$speech")
: >"$speech"

# Orca, speech-dispatcher and the accessibility bus keep their settings and sockets in a home
# of their own, so that nothing of the user's is read or changed.
work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No symbol tables: the file holds the text exactly as Orca sends it. The sound goes nowhere.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
DefaultLanguage "en"
AudioOutputMethod "alsa"
AudioALSADevice "null"
CONF
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/file.conf" <<CONF
GenericExecuteSynth "date +%T | tr '\\\\n' ' ' >> $speech; printf '%s\\\\n' \\'\$DATA\\' >> $speech"
AddVoice "en" "male1" "file"
GenericLanguage "en" "en" "utf-8"
CONF

display=
for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=:$n
        break
    fi
done
[ -n "$display" ] || { echo "screen-reader.sh: no free X display number" >&2; exit 1; }

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")

# Started here rather than by Orca, so that it ends with the script.
speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
    --socket-path default >"$work/speechd.log" 2>&1 &
pids+=($!)
sleep 1
orca --replace >"$work/orca.log" 2>&1 &
pids+=($!)
sleep 5

step() { echo "=== $*" >>"$speech"; }
key() {
    xdotool key "$@"
    sleep 1.5
}
# A key with Ctrl held down while Orca handles the caret's move, as a user's hand holds it.
with_ctrl() {
    xdotool keydown ctrl
    sleep 0.3
    xdotool key "$@"
    sleep 1.5
    xdotool keyup ctrl
    sleep 0.5
}

# Qt joins the accessibility bus where the desktop says a screen reader runs; here it is told.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app" --name '^Form1$' | head -n 1)
[ -n "$window" ] || { echo "screen-reader.sh: the window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 2

case ${SCENARIO:-main} in
main)
step "Tab through the window"
for _ in 1 2 3; do key Tab; done
step "Shift+Tab back to the count box, End, Ctrl+Left, Ctrl+Right (the word at the end)"
key shift+Tab
key shift+Tab
key End
with_ctrl Left
with_ctrl Right
with_ctrl shift+Left
step "Shift+Tab to Run, Enter: a run of 1000"
key shift+Tab
key Return
sleep 2
step "Tab to the result list, Shift+F10 for its menu, Down to its first entry, Escape"
key Tab
key Tab
key shift+F10
key Down
key Escape
step "A long run of $long_run, started from the count box with Shift+Tab and Enter on Run"
key shift+Tab
key ctrl+a
xdotool type --delay 50 "$long_run"
sleep 1
key shift+Tab
xdotool key Return
# Listen until the run has ended and been told.
for _ in $(seq 600); do
    sed -n '/=== A long run/,$p' "$speech" | grep -q notification && break
    sleep 1
done
sleep 2
step "Flat review (the desktop layout's keypad): the current line, the lines above it up to the top, the items of the top line"
key KP_Up
for _ in 1 2 3 4 5 6; do key KP_Home; done
for _ in 1 2 3 4; do key KP_Right; done
;;
windows)
step "Ctrl+E: the Experiment window, its runs field focused"
key ctrl+e
sleep 1
step "300 runs of 100000 points, Alt+S from the points field, listened to until the end"
key ctrl+a
xdotool type --delay 50 300
key Tab
key ctrl+a
xdotool type --delay 50 100000
xdotool key alt+s
for _ in $(seq 120); do
    sed -n '/=== 300 runs/,$p' "$speech" | grep -q 'Done:' && break
    sleep 1
done
sleep 2
step "Alt+R, abc, Alt+S: the field's error, Enter closes the box"
key alt+r
key ctrl+a
xdotool type --delay 50 abc
sleep 1
key alt+s
sleep 1
key Return
sleep 2
step "1000000 runs, Alt+S, then Alt+T after three seconds"
key ctrl+a
xdotool type --delay 50 1000000
sleep 1
key alt+s
sleep 3
key alt+t
sleep 3
step "Alt+R, 12 34 abc, Home, Ctrl+Right twice: the first word comes with its first move"
key alt+r
key ctrl+a
xdotool type --delay 50 "12 34 abc"
key Home
with_ctrl Right
with_ctrl Right
key ctrl+a
xdotool type --delay 50 100
step "Tab to the table, Down twice"
for _ in 1 2 3; do key Tab; done
key Down
key Down
step "Ctrl+W, then a run of 100000 in the main window and Ctrl+Shift+G"
key ctrl+w
# No window manager hands the focus back to the main window: as one would.
xdotool windowfocus --sync "$window"
sleep 1
key Tab
key ctrl+a
xdotool type --delay 50 100000
key shift+Tab
key Return
sleep 3
key ctrl+shift+g
sleep 2
step "Tab over the plots and the summary"
for _ in 1 2 3; do key Tab; done
step "Ctrl+T: the table, Down, Right, Right, Right, Right, End"
key ctrl+t
sleep 1
key Down
for _ in 1 2 3 4; do key Right; done
key ctrl+End
step "Escape, Escape: back to the main window"
key Escape
key Escape
xdotool windowfocus --sync "$window"
sleep 1
step "Ctrl+2, a run of 150, F7 after a second, F8, Shift+F8, F7, Ctrl+0"
key ctrl+2
key Tab
key ctrl+a
xdotool type --delay 50 150
key shift+Tab
xdotool key Return
sleep 1
key F7
key F8
key shift+F8
key F7
key ctrl+0
sleep 3
step "Ctrl+Shift+F10: the chart's menu, Escape"
key ctrl+shift+F10
key Escape
;;
*)
    echo "screen-reader.sh: no scenario ${SCENARIO}" >&2
    exit 1
    ;;
esac
if ! kill -0 "$app" 2>/dev/null; then
    echo "screen-reader.sh: the program ended on its own" >&2
    exit 1
fi
step "end"
echo "wrote $speech"
