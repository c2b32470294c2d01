#!/usr/bin/env bash
# Builds the page (the core in WebAssembly with emscripten, and the page's files) and serves it on
# http://localhost:8080, or with --dist DIR writes the static files to DIR for any web server.
# Usage: scripts/web.sh [--port PORT] [--dist DIR] [--build]   (--build: build only, into
# build/web/site)
set -euo pipefail
cd "$(dirname "$0")/.."

port=8080
dist=
build_only=
while [ $# -gt 0 ]; do
    case "$1" in
    --dist) dist=${2:?--dist needs a folder}; shift 2 ;;
    --dist=*) dist=${1#--dist=}; shift ;;
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --port=*) port=${1#--port=}; shift ;;
    --build) build_only=1; shift ;;
    -h | --help) sed -n '2,5p' "$0" | sed 's/^# //'; exit 0 ;;
    *) echo "web.sh: unknown argument '$1' (--port PORT, --dist DIR, --build)" >&2; exit 2 ;;
    esac
done

scripts/deps.sh web
# Debian's emscripten finds its JavaScript parser (node-acorn) only here.
export NODE_PATH=/usr/share/nodejs
build=build/web
emcmake cmake -S web -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}"

if [ -n "$build_only" ]; then
    exit 0
fi
if [ -n "$dist" ]; then
    mkdir -p "$dist"
    cp -r "$build"/site/. "$dist"/
    echo "The page's files are in $dist"
    exit 0
fi
exec node web/serve.mjs "$build/site" "$port"
