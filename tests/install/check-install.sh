#!/usr/bin/env bash
# Installs the build in $1 twice into a temporary folder: under a prefix of its own, and staged
# below DESTDIR for the prefix /usr/local. Each tree must hold every file in its place, and the
# installed circle-area-cli must give the first run's results.
# Usage: check-install.sh BUILD_DIR APP_ID window|no-window
set -euo pipefail
build=$1 id=$2 with=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check_tree() { # ROOT: the folder that stands for the prefix
    local root=$1 files=(bin/circle-area-cli share/man/man1/circle-area-cli.1.gz
        share/doc/circle-area/copyright share/doc/circle-area/changelog.gz)
    if [ "$with" = window ]; then
        files+=(bin/circle-area share/man/man1/circle-area.1.gz
            "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
            "share/icons/hicolor/scalable/apps/$id.svg")
        for size in 16 22 24 32 48 64 128 256; do
            files+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
        done
    fi
    for file in "${files[@]}"; do
        if [ ! -f "$root/$file" ]; then
            echo "FAILED: no $file under ${root#"$work"}" >&2
            failures=$((failures + 1))
        fi
    done
    local output expected=$'원 내부에 들어온 포인트 개수 : 788\n원의 넓이 : 3.15200\n오차(%) : 0.33127'
    output=$("$root/bin/circle-area-cli" 1000) || true
    if [ "$output" != "$expected" ]; then
        echo "FAILED: the installed circle-area-cli 1000 printed '$output'" >&2
        failures=$((failures + 1))
    fi
}

cmake --install "$build" --prefix "$work/opt/circle-area" >/dev/null
check_tree "$work/opt/circle-area"

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr/local >/dev/null
check_tree "$work/stage/usr/local"

[ "$failures" -eq 0 ] || exit 1
echo "both installed trees hold every file, and their circle-area-cli runs"
