#!/usr/bin/env bash
# Compares two Debian packages byte for byte (SHA-256). When they differ it names what differs:
# the archive's members, the entries whose names, modes, owners, sizes or times differ in the
# control or the data archive, and the files whose contents differ (DEBIAN/control, md5sums and
# the installed files alike), with the first differing bytes of a program.
# Usage: scripts/compare-debs.sh FIRST.deb SECOND.deb; exit status 0 when they are the same.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "Usage: scripts/compare-debs.sh FIRST.deb SECOND.deb" >&2
    exit 2
fi
first=$1 second=$2
for deb in "$first" "$second"; do
    [ -f "$deb" ] || { echo "compare-debs.sh: no such file: $deb" >&2; exit 2; }
done

first_sum=$(sha256sum <"$first" | cut -d ' ' -f 1)
second_sum=$(sha256sum <"$second" | cut -d ' ' -f 1)
if [ "$first_sum" = "$second_sum" ]; then
    echo "the same: SHA-256 $first_sum"
    exit 0
fi
echo "the packages differ: SHA-256 $first_sum and $second_sum"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Lists side by side, only the lines that differ, each marked with the package it comes from.
differing_lines() { # WHAT FIRST_LIST SECOND_LIST
    local what=$1
    if ! diff "$2" "$3" >"$work/diff"; then
        echo "$what differ:"
        sed -n 's/^< /  first:  /p; s/^> /  second: /p' "$work/diff" >"$work/lines"
        # Enough to see what kind of difference it is; a clock difference touches every entry.
        head -n 20 "$work/lines"
        local count
        count=$(wc -l <"$work/lines")
        [ "$count" -le 20 ] || echo "  ... and $((count - 20)) line(s) more"
    fi
}

differing_lines "the archive's members" <(ar tv "$first") <(ar tv "$second")
listing() { # DEB ctrl|fsys
    dpkg-deb "--$2-tarfile" "$1" | tar -tv --full-time --numeric-owner
}
differing_lines "the control archive's entries" <(listing "$first" ctrl) <(listing "$second" ctrl)
differing_lines "the data archive's entries" <(listing "$first" fsys) <(listing "$second" fsys)

mkdir "$work/first" "$work/second"
dpkg-deb -R "$first" "$work/first"
dpkg-deb -R "$second" "$work/second"
contents=0
while IFS= read -r line; do
    # diff -rq says "Files A and B differ" or "Only in DIR: NAME".
    case "$line" in
    "Files $work/first/"*)
        file=${line#"Files $work/first/"}
        file=${file%% and "$work/second/"*}
        echo "contents differ: $file"
        cmp "$work/first/$file" "$work/second/$file" | sed "s|$work/||g; s/^/  /" || true
        ;;
    *) echo "${line//"$work/"/}" ;;
    esac
    contents=$((contents + 1))
done < <(diff -rq --no-dereference "$work/first" "$work/second" || true)
[ "$contents" -ne 0 ] || echo "every file holds the same bytes: the difference lies in the archives themselves"
exit 1
