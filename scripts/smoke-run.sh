#!/usr/bin/env bash
# Runs both programs of an installed circle-area as a user would first meet them: the
# command-line tool's first run and its version, and the window, offscreen, identified, run
# once with 1000 points and closed. The window is driven by the test plugin of a build with
# tests (tests/app/WindowDriverPlugin.cpp). PREFIX is the folder the programs were installed
# under (usr of an unpacked package, or DESTDIR/usr of a staged install).
# Usage: scripts/smoke-run.sh PREFIX PLUGIN_DIR VERSION
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "Usage: scripts/smoke-run.sh PREFIX PLUGIN_DIR VERSION" >&2
    exit 2
fi
prefix=$1
plugins=$(cd "$2" && pwd)
version=$3

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The application id names the desktop entry.
entries=("$prefix"/share/applications/*.desktop)
id=$(basename "${entries[0]}" .desktop)

echo "-- circle-area-cli 1000, installed"
cli_expected=$'원 내부에 들어온 포인트 개수 : 788\n원의 넓이 : 3.15200\n오차(%) : 0.33127'
if cli_output=$("$prefix/bin/circle-area-cli" 1000); then
    [ "$cli_output" = "$cli_expected" ] || fail "circle-area-cli 1000 printed:"$'\n'"$cli_output"
else
    fail "circle-area-cli 1000 ended with status $?"
fi

echo "-- circle-area-cli --version, installed"
if version_output=$("$prefix/bin/circle-area-cli" --version); then
    [ "$version_output" = "circle-area-cli $version" ] ||
        fail "circle-area-cli --version printed: $version_output"
else
    fail "circle-area-cli --version ended with status $?"
fi

echo "-- circle-area, installed, offscreen: identify, run 1000, then close"
window_expected="layout: left to right
desktop file name: $id
version: $version
window icon: 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256
the run has ended
closing with 4 line(s) shown and the progress maximum at 1000
no run is under way
the window is closed
Result...
$cli_expected"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
window_output=$(QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" \
    QT_QPA_GENERIC_PLUGINS=circle-area-window-driver CIRCLE_AREA_DRIVE="identify, run 1000, then close" \
    timeout 60 "$prefix/bin/circle-area" 2>"$errors") || status=$?
[ "$status" -eq 0 ] || fail "circle-area ended with status $status"
if [ "$window_output" != "$window_expected" ]; then
    fail "circle-area printed:"$'\n'"$window_output"$'\n'"standard error:"$'\n'"$(cat "$errors")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "both programs ran from $prefix"
