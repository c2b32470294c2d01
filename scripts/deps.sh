#!/usr/bin/env bash
# Installs the Debian packages that building, testing or running circle-area needs, when they
# are missing. Usage: scripts/deps.sh build|test|run|screenshot|package|screen-reader|web ...
set -euo pipefail

# qt6-base-private-dev: the event passes' gate wraps the platform's dispatcher (app/CMakeLists.txt).
# qt6-tools-dev and qt6-l10n-tools: lrelease builds the result lines' translations (ui/CMakeLists.txt).
build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools libgl-dev
    librsvg2-bin gzip libboost-math-dev librandom123-dev)
# Open MPI builds circle-area-mpi and runs its tests (mpirun), which find its processes with
# pgrep (procps); neither the window nor the package needs them.
test_packages=(clang-format libgtest-dev libbenchmark-dev g++-multilib locales fonts-nanum fontconfig
    libopenmpi-dev openmpi-bin procps)
# A Latin user-interface font for the window's letters, digits and punctuation (the Korean one
# is installed below).
run_packages=(fontconfig fonts-dejavu-core)
screenshot_packages=(xvfb xdotool imagemagick fonts-nanum)
# Building the Debian package and checking it: Debian's build flags and dpkg-shlibdeps
# (dpkg-dev), `file`, with which CPack finds the programs to scan, the validators of the desktop
# entry and of the metadata, and lintian.
package_packages=(dpkg-dev file lintian desktop-file-utils appstream)
# Listening to the window through the Orca screen reader (scripts/screen-reader.sh): Orca, the
# accessibility bus, a session bus, speech-dispatcher, and the virtual display with its keys.
screen_reader_packages=(orca at-spi2-core dbus-x11 speech-dispatcher xvfb xdotool)
# The page (web/): the core built with emscripten (its JavaScript parser, node-acorn, with it,
# and the core's header-only libraries), node and npm for the page's server and tests, Chromium to
# run them in, and a font with Hangul for the result lines in its pictures.
web_packages=(emscripten node-acorn ninja-build cmake libboost-math-dev librandom123-dev nodejs npm
    chromium fonts-nanum)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

wanted=()
for set in "$@"; do
    case "$set" in
    build) wanted+=("${build_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    run) wanted+=("${run_packages[@]}") ;;
    screenshot) wanted+=("${screenshot_packages[@]}") ;;
    package) wanted+=("${package_packages[@]}") ;;
    screen-reader) wanted+=("${screen_reader_packages[@]}") ;;
    web) wanted+=("${web_packages[@]}") ;;
    *) echo "deps.sh: unknown package set '$set' (build, test, run, screenshot, package, screen-reader or web)" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${wanted[@]}"; do
    # A node from elsewhere (NodeSource's, say) brings its own npm, which Debian's would conflict
    # with: a working npm command will do.
    if [ "$package" = npm ] && command -v npm >/dev/null; then
        continue
    fi
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing ${missing[*]} ..."
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

for set in "$@"; do
    case "$set" in
    test)
        # One test checks the number format under a locale whose decimal separator is a comma.
        if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
            "${sudo_cmd[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
        fi
        ;;
    run)
        # The result lines are Korean: without a font that has Hangul they show as boxes.
        if [ -z "$(fc-list :lang=ko 2>/dev/null)" ]; then
            echo "Installing a font with Hangul (fonts-nanum) ..."
            "${sudo_cmd[@]}" apt-get update -qq
            DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq fonts-nanum >/dev/null
        fi
        # On a Wayland desktop the window runs natively through Qt's Wayland platform.
        if [ -n "${WAYLAND_DISPLAY:-}" ] &&
            ! dpkg-query -W -f='${Status}' qt6-wayland 2>/dev/null | grep -q 'install ok installed'; then
            echo "Installing Qt's Wayland platform (qt6-wayland) ..."
            "${sudo_cmd[@]}" apt-get update -qq
            DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq qt6-wayland >/dev/null
        fi
        ;;
    esac
done
