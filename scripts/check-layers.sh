#!/usr/bin/env bash
# Checks the house's layers: every arrow between the folders, from an #include of another
# folder's header or from a CMake target linking another folder's target, points down
#     runtime <- core <- cli,   runtime <- chart,   core, chart <- ui <- app,   core <- web,
#     core, cli <- mpi (the command line's runs shared by an MPI job)
# and the tests and benchmarks of a layer use that layer, what it may use, and the helpers of the
# tests and benchmarks below them. Inside chart/ the rooms point down too, and the two at the
# bottom use no Qt:
#     store <- model <- render <- live <- the widget TChart (chart/ itself)
# A header is matched by its path: every header in a room of its folder is included with its
# room ("store/PointStore.h", "main/Unit1.h"), from its own room too. No folder's files include
# one another in a circle (a header and its source count as one unit). Prints what it finds
# against that and fails; prints the units of chart/ in an order that works up from the bottom
# otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(runtime core chart cli ui app web mpi)
# The folders of tests and benchmarks that hold code, each a folder of its own here.
helpers=(tests tests/runtime tests/core tests/cli tests/chart tests/ui tests/app
    bench bench/core bench/cli bench/chart bench/window bench/web)
folders=("${layers[@]}" "${helpers[@]}")
# What each folder may use. An entry "folder:what" allows only that header (by its path) or
# target of the folder: the chart's tests and benchmarks draw the square and circle the window
# draws, which lies in ui/ since chart/ knows nothing of circles.
squareAndCircle="ui:square_and_circle ui:main/SquareAndCircle.h"
declare -A allowed=(
    [runtime]=""
    [core]="runtime"
    [chart]="runtime"
    [cli]="core runtime"
    [ui]="core chart runtime"
    [app]="ui core chart runtime"
    [web]="core runtime"
    [mpi]="cli core runtime"
    [tests]=""
    [tests/runtime]="runtime tests"
    [tests/core]="core runtime tests"
    [tests/cli]="cli core runtime tests tests/core"
    [tests/chart]="chart runtime tests $squareAndCircle"
    [tests/ui]="app ui core chart runtime tests tests/core"
    [tests/app]="app ui core chart runtime tests tests/core tests/ui"
    [bench]="core runtime"
    [bench/core]="core runtime bench"
    [bench/cli]="cli core runtime bench"
    [bench/chart]="chart core runtime bench $squareAndCircle"
    [bench/window]="app ui core chart runtime bench"
    [bench/web]="core runtime"
)
# Where #include "..." finds a header besides the including file's own folder: the layers'
# folders and the helpers' that are on an include path.
includeRoots=("${layers[@]}" tests/core tests/ui bench)

status=0
complain() {
    echo "check-layers.sh: $*" >&2
    status=1
}
allows() { # from to what
    [[ " ${allowed[$1]} " == *" $2 "* || " ${allowed[$1]} " == *" $2:$3 "* ]]
}
folderOf() { # a file's path in the repository
    local folder
    for folder in "${helpers[@]}" "${layers[@]}"; do
        if [[ $1 == "$folder"/* && $1 != "$folder"/*/* ]] ||
            { [[ " ${layers[*]} " == *" $folder "* ]] && [[ $1 == "$folder"/* ]]; }; then
            echo "$folder"
            return
        fi
    done
}

# Every header and source of ours, with the folder that holds it; every CMake target, with the
# folder that defines it.
mapfile -t files < <(git ls-files '*.h' '*.cpp' | grep -E "^($(
    IFS='|'
    echo "${folders[*]}"
))/")
declare -A fileFolder targetFolder
for file in "${files[@]}"; do
    fileFolder[$file]=$(folderOf "$file")
done
for folder in "${folders[@]}"; do
    [ -e "$folder/CMakeLists.txt" ] || continue
    while read -r target; do
        targetFolder[$target]=$folder
    done < <(sed -nE 's/^\s*((qt_)?add_(library|executable)|circle_area_test)\(([A-Za-z0-9_-]+).*/\4/p' \
        "$folder/CMakeLists.txt")
done

# Each #include "..." resolved to the file it names, as the compiler finds it: beside the
# including file, then on the include roots. Lines "file included resolved".
resolved=$(for file in "${files[@]}"; do
    { grep -oE '^#include "[^"]+"' "$file" || true; } | sed -E 's/#include "(.*)"/\1/' |
        while read -r included; do
            found=
            if [ -n "${fileFolder[$(dirname "$file")/$included]:-}" ]; then
                found=$(dirname "$file")/$included
            else
                for root in "${includeRoots[@]}"; do
                    if [ -n "${fileFolder[$root/$included]:-}" ]; then
                        found=$root/$included
                        break
                    fi
                done
            fi
            echo "$file $included ${found:--}"
        done
done)

while read -r file included found; do
    [ "$found" != - ] || continue
    from=${fileFolder[$file]}
    to=${fileFolder[$found]}
    # By path: a header in a room of a layer is written with its room, from its own room too.
    if [[ " ${layers[*]} " == *" $to "* ]] && [ "$to/$included" != "$found" ]; then
        complain "$file includes \"$included\": write it with its room, \"${found#"$to"/}\""
    fi
    if [ "$to" != "$from" ] && ! allows "$from" "$to" "${found#"$to"/}"; then
        complain "$file includes $included of $to/: $from/ may use only: ${allowed[$from]:-nothing}"
    fi
done <<<"$resolved"

# The targets named in target_link_libraries calls, which may span lines.
for folder in "${folders[@]}"; do
    [ -e "$folder/CMakeLists.txt" ] || continue
    while read -r linked; do
        to=${targetFolder[$linked]:-}
        if [ -n "$to" ] && [ "$to" != "$folder" ] && ! allows "$folder" "$to" "$linked"; then
            complain "$folder/CMakeLists.txt links $linked of $to/: $folder/ may use only: ${allowed[$folder]:-nothing}"
        fi
    done < <(tr '\n' ' ' <"$folder/CMakeLists.txt" |
        grep -oE 'target_link_libraries\([^)]*\)' |
        sed -E 's/target_link_libraries\(\s*[^ ]+//; s/\)$//' | tr ' ' '\n' |
        grep -vE '^(PUBLIC|PRIVATE|INTERFACE|)$' || true)
done

# Rooms of chart/: each include points at the file's own room or one below it; the rooms at the
# bottom include no Qt header.
rooms=(store model render live .)
declare -A roomAllowed=(
    [store]=""
    [model]="store"
    [render]="model store"
    [live]="render model store"
    [.]="live render model store"
)
qtFreeRooms="store model"
roomOf() { # a path inside chart/
    case $1 in
    */*) echo "${1%%/*}" ;;
    *) echo . ;;
    esac
}
while IFS=: read -r file included; do
    from=$(roomOf "${file#chart/}")
    if [[ " $qtFreeRooms " == *" $from "* ]]; then
        complain "$file includes <$included>: chart/$from/ uses no Qt"
    fi
done < <(git ls-files 'chart/*.h' 'chart/*.cpp' | xargs -r grep -H -oE '^#include <Q[^>]*>' |
    sed -E 's/#include <(.*)>/\1/')
while read -r file included found; do
    [[ $file == chart/* && $found == chart/* ]] || continue
    from=$(roomOf "${file#chart/}")
    to=$(roomOf "${found#chart/}")
    if [ "$to" != "$from" ] && [[ " ${roomAllowed[$from]} " != *" $to "* ]]; then
        complain "$file includes $included of chart/$to/: chart/$from/ may use only: ${roomAllowed[$from]:-nothing}"
    fi
done <<<"$resolved"

# Units: room/Name.h and room/Name.cpp together. An edge for every unit that includes another's
# header; tsort finds a circle among them, in any folder.
edges=$(while read -r file included found; do
    [ "$found" != - ] || continue
    used=${found%.*}
    unit=${file%.*}
    [ "$used" = "$unit" ] || echo "$used $unit"
done <<<"$resolved")
if ! order=$(echo "$edges" | tsort 2>/tmp/check-layers.$$); then
    complain "include circles (each after 'a loop:'):" \
        "$(sed 's/^tsort: //' /tmp/check-layers.$$ | tr '\n' ' ')"
fi
rm -f /tmp/check-layers.$$

if [ $status -eq 0 ]; then
    chartOrder=$(echo "$order" | sed -nE 's#^chart/##p')
    echo "check-layers.sh: folders, tests, benchmarks and the rooms of chart/ point down only, no circle in any folder; chart/ from the bottom up: $(echo $chartOrder)"
fi
exit $status
