#!/usr/bin/env bash
# Builds the package a second time, from a copy of these sources in another folder, into a
# build folder beside the copy, at a later time, and compares the .deb with the one given, byte
# for byte. Only the folders and the clock change, so the two must be the same; when they are
# not, scripts/compare-debs.sh names what differs. Nothing of the first build is reused but
# the installed dependencies: a reused file would be a file not built twice.
# Usage: scripts/check-reproducible.sh DEB
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "Usage: scripts/check-reproducible.sh DEB" >&2
    exit 2
fi
deb=$(realpath "$1")
sources=$(cd "$(dirname "$0")/.." && pwd)

# The time stamps the first build took; package.sh in the copy, which has no history, would
# not find them.
SOURCE_DATE_EPOCH=$("$sources/scripts/source-date-epoch.sh")
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sources"
# The working tree as the first build saw it, changes not yet committed included; not the
# build folders.
if git -C "$sources" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$sources" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            # A tracked file deleted in the working tree was not built either.
            if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
        done | xargs -0 cp -P --parents -t "$work/sources")
else
    (cd "$sources" && tar -c --exclude=./build --exclude='./build-*' .) | tar -x -C "$work/sources"
fi

# A later clock, by at least a second, than the one the first .deb was made at.
while [ "$(date +%s)" -le "$(stat -c %Y "$deb")" ]; do
    sleep 0.2
done
echo "rebuilding in $work at $(date -u '+%F %T'); the first .deb is from $(date -u -d "@$(stat -c %Y "$deb")" '+%F %T')"
start=$(date +%s)
if ! second=$("$work/sources/scripts/package.sh" "$work/build" 2>"$work/errors" | tail -n 1); then
    cat "$work/errors" >&2
    echo "check-reproducible.sh: the second build failed" >&2
    exit 1
fi
echo "the second build took $(($(date +%s) - start)) s"

"$sources/scripts/compare-debs.sh" "$deb" "$second"
