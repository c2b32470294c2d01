#!/usr/bin/env bash
# scripts/compare-debs.sh on small packages made here: the same tree packed twice is the same,
# and each kind of difference is found and named (a program's bytes, a control field, a file
# only in one, nothing but the clock).
# Usage: compare-debs-test.sh COMPARE_DEBS_SCRIPT
set -euo pipefail
compare=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A package of one program and one document; VARIANT changes one thing in it.
make_deb() { # NAME VARIANT EPOCH
    local root="$work/$1" version=1.0 program='echo one'
    mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/doc/tool"
    case "$2" in
    program) program='echo two' ;;
    control) version=1.1 ;;
    extra) echo extra >"$root/usr/share/doc/tool/extra" ;;
    esac
    printf 'Package: tool\nVersion: %s\nArchitecture: all\nMaintainer: A <a@users.invalid>\nDescription: a tool\n' \
        "$version" >"$root/DEBIAN/control"
    printf '#!/bin/sh\n%s\n' "$program" >"$root/usr/bin/tool"
    chmod 0755 "$root/usr/bin/tool"
    echo "a document" >"$root/usr/share/doc/tool/README"
    find "$root" -path "$root/DEBIAN" -prune -o -exec touch -d @1700000000 {} +
    SOURCE_DATE_EPOCH=$3 dpkg-deb --root-owner-group -Zgzip --build "$root" "$work/$1.deb" >/dev/null
}

failures=0
expect() { # CASE STATUS TEXT: compare base.deb with CASE.deb
    local status=0 output
    output=$("$compare" "$work/base.deb" "$work/$1.deb" 2>&1) || status=$?
    if [ "$status" -ne "$2" ] || ! grep -qF -- "$3" <<<"$output"; then
        echo "FAILED: $1: status $status (expected $2), output:"$'\n'"$output" >&2
        failures=$((failures + 1))
    fi
}

make_deb base none 1700000000
make_deb same none 1700000000
make_deb program program 1700000000
make_deb control control 1700000000
make_deb extra extra 1700000000
make_deb clock none 1700003600

expect same 0 "the same: SHA-256"
expect program 1 "contents differ: usr/bin/tool"
expect control 1 "contents differ: DEBIAN/control"
expect extra 1 "Only in second/usr/share/doc/tool: extra"
expect clock 1 "the archive's members differ:"
expect clock 1 "every file holds the same bytes"

status=0
"$compare" "$work/base.deb" "$work/none.deb" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "FAILED: a missing package gave status $status, not 2" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "every difference was found and named"
