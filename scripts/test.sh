#!/usr/bin/env bash
# Builds and runs every test: the optimised build with warnings as errors, the same tests under
# the address and undefined-behaviour sanitizers, and the core's tests built for 32-bit x86 with
# x87 arithmetic (results must not depend on extended intermediates).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build test

jobs=$(nproc)
for preset in ci asan x87; do
    echo "== $preset =="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
