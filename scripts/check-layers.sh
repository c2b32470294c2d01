#!/usr/bin/env bash
# Checks the house's layers: every arrow between the folders, from an #include of another
# folder's header or from a CMake target linking another folder's target, points down
#     runtime <- core <- cli,   runtime <- chart,   core, chart <- ui <- app,   core <- web
# Inside chart/ the rooms point down too, and the two at the bottom use no Qt:
#     store <- model <- render <- live <- the widget TChart (chart/ itself)
# and the files of chart/ include one another without a circle (a header and its source count
# as one unit). Prints what it finds against that and fails; prints the units of chart/ in an
# order that works up from the bottom otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(runtime core chart cli ui app web)
declare -A allowed=(
    [runtime]=""
    [core]="runtime"
    [chart]="runtime"
    [cli]="core runtime"
    [ui]="core chart runtime"
    [app]="ui core chart runtime"
    [web]="core runtime"
)

status=0
complain() {
    echo "check-layers.sh: $*" >&2
    status=1
}
allows() { # from to
    [[ " ${allowed[$1]} " == *" $2 "* ]]
}

# The rooms of chart/, each with the rooms it may use; "." is chart/ itself.
rooms=(store model render live .)
declare -A roomAllowed=(
    [store]=""
    [model]="store"
    [render]="model store"
    [live]="render model store"
    [.]="live render model store"
)
qtFreeRooms="store model"
roomOf() { # a path inside chart/, as included ("store/PointStore.h") or as stored
    case $1 in
    */*) echo "${1%%/*}" ;;
    *) echo . ;;
    esac
}

# Which folder holds each header, by the name it is included with (chart's with its room),
# and which folder defines each CMake target.
declare -A headerFolder targetFolder
for folder in "${layers[@]}"; do
    while read -r header; do
        if [ "$folder" = chart ]; then
            headerFolder[${header#chart/}]=$folder
        else
            headerFolder[$(basename "$header")]=$folder
        fi
    done < <(git ls-files "$folder/*.h")
    while read -r target; do
        targetFolder[$target]=$folder
    done < <(sed -nE 's/^\s*(qt_)?add_(library|executable)\(([A-Za-z0-9_-]+).*/\3/p' \
        "$folder/CMakeLists.txt")
done

for folder in "${layers[@]}"; do
    while IFS=: read -r file included; do
        to=${headerFolder[$included]:-}
        if [ -n "$to" ] && [ "$to" != "$folder" ] && ! allows "$folder" "$to"; then
            complain "$file includes $included of $to/: $folder/ may use only: ${allowed[$folder]:-nothing}"
        fi
    done < <(git ls-files "$folder/*.h" "$folder/*.cpp" | xargs -r grep -H -oE '^#include "[^"]+"' |
        sed -E 's/#include "(.*)"/\1/')

    # The targets named in target_link_libraries calls, which may span lines.
    while read -r linked; do
        to=${targetFolder[$linked]:-}
        if [ -n "$to" ] && [ "$to" != "$folder" ] && ! allows "$folder" "$to"; then
            complain "$folder/CMakeLists.txt links $linked of $to/: $folder/ may use only: ${allowed[$folder]:-nothing}"
        fi
    done < <(tr '\n' ' ' < "$folder/CMakeLists.txt" |
        grep -oE 'target_link_libraries\([^)]*\)' |
        sed -E 's/target_link_libraries\(\s*[^ ]+//; s/\)$//' | tr ' ' '\n' |
        grep -vE '^(PUBLIC|PRIVATE|INTERFACE|)$' || true)
done

# Rooms of chart/: every header of chart/ is included by its room, and each include points at
# the file's own room or one below it; the rooms at the bottom include no Qt header.
while IFS=: read -r file included; do
    inside=${file#chart/}
    from=$(roomOf "$inside")
    if [[ $included == Q* ]]; then
        if [[ " $qtFreeRooms " == *" $from "* ]]; then
            complain "$file includes <$included>: chart/$from/ uses no Qt"
        fi
        continue
    fi
    if [ -z "${headerFolder[$included]:-}" ]; then
        for room in "${rooms[@]}"; do
            if [ -e "chart/$room/$included" ] && [ "$room" != . ]; then
                complain "$file includes \"$included\": write it with its room, \"$room/$included\""
            fi
        done
        continue
    fi
    [ "${headerFolder[$included]}" = chart ] || continue
    to=$(roomOf "$included")
    if [ "$to" != "$from" ] && [[ " ${roomAllowed[$from]} " != *" $to "* ]]; then
        complain "$file includes $included of chart/$to/: chart/$from/ may use only: ${roomAllowed[$from]:-nothing}"
    fi
done < <(git ls-files 'chart/*.h' 'chart/*.cpp' | xargs -r grep -H -oE '^#include ["<][^">]+[">]' |
    sed -E 's/#include ["<](.*)[">]/\1/')

# Units of chart/: room/Name.h and room/Name.cpp together. An edge for every unit that includes
# another's header; tsort finds a circle among them.
edges=$(git ls-files 'chart/*.h' 'chart/*.cpp' | while read -r file; do
    unit=${file#chart/}
    unit=${unit%.*}
    { grep -oE '^#include "[^"]+\.h"' "$file" || true; } | sed -E 's/#include "(.*)\.h"/\1/' |
        while read -r used; do
            if [ -e "chart/$used.h" ] && [ "$used" != "$unit" ]; then
                echo "$used $unit"
            fi
        done
done)
if ! order=$(echo "$edges" | tsort 2>/tmp/check-layers.$$); then
    complain "include circles in chart/ (each after 'a loop:'):" \
        "$(sed 's/^tsort: //' /tmp/check-layers.$$ | tr '\n' ' ')"
fi
rm -f /tmp/check-layers.$$

if [ $status -eq 0 ]; then
    echo "check-layers.sh: folders and the rooms of chart/ point down only; chart/ from the bottom up: $(echo $order)"
fi
exit $status
