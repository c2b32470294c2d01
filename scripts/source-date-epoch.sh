#!/usr/bin/env bash
# Prints the time every time stamp in the package takes, in seconds since 1970:
# SOURCE_DATE_EPOCH when it is set, else the last commit's date, else (sources without their
# history) the day the version was released.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git log -1 --format=%ct
else
    release_date=$(sed -n 's/^set(CIRCLE_AREA_RELEASE_DATE \([0-9-]*\))$/\1/p' CMakeLists.txt)
    echo "source-date-epoch.sh: no git history here; time stamps are the release date, $release_date" >&2
    date -u -d "$release_date" +%s
fi
