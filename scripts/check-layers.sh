#!/usr/bin/env bash
# Checks the house's layers: every arrow between the folders, from an #include of another
# folder's header or from a CMake target linking another folder's target, points down
#     runtime <- core <- cli,   runtime <- chart,   core, chart <- ui <- app
# and the files of chart/ include one another without a circle (a header and its source count
# as one unit). Prints what it finds against that and fails; prints the units of chart/ in an
# order that works up from the bottom otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(runtime core chart cli ui app)
declare -A allowed=(
    [runtime]=""
    [core]="runtime"
    [chart]="runtime"
    [cli]="core runtime"
    [ui]="core chart runtime"
    [app]="ui core chart runtime"
)

status=0
complain() {
    echo "check-layers.sh: $*" >&2
    status=1
}
allows() { # from to
    [[ " ${allowed[$1]} " == *" $2 "* ]]
}

# Which folder holds each header, and which folder defines each CMake target.
declare -A headerFolder targetFolder
for folder in "${layers[@]}"; do
    while read -r header; do
        headerFolder[$(basename "$header")]=$folder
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

# Units of chart/: Name.h and Name.cpp together. An edge for every unit that includes another's
# header; tsort finds a circle among them.
edges=$(git ls-files 'chart/*.h' 'chart/*.cpp' | while read -r file; do
    unit=$(basename "${file%.*}")
    grep -oE '^#include "[^"]+\.h"' "$file" | sed -E 's/#include "(.*)\.h"/\1/' |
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
    echo "check-layers.sh: folders point down only; chart/ from the bottom up: $(echo $order)"
fi
exit $status
