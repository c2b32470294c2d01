#!/usr/bin/env bash
# Checks the sources' format, then builds and runs every test: the optimised build with
# warnings as errors, with circle-area-mpi under Open MPI against circle-area-cli, the same
# tests under the address and undefined-behaviour sanitizers, the chart's tests under the thread
# sanitizer (the chart draws on a second thread), and the core's tests built for 32-bit x86 with
# x87 arithmetic (results must not depend on extended intermediates); the page's tests in
# headless Chromium; then a packager's plain build, and last the Debian package, built and
# checked as a user would meet it, built a second time and compared.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build test

echo "== format =="
scripts/check-format.sh
scripts/check-layers.sh

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
for preset in ci asan tsan x87; do
    echo "== $preset =="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    if [ "$preset" = tsan ]; then
        # The thread sanitizer needs the fixed memory layout some kernels' address
        # randomisation breaks; the tests run without that randomisation. The preset leaves out
        # the pictures of line and band series (the Convergence cases, and the chart's kept
        # series compared with fresh paints, KeptSeries): their large fills are
        # spread by Qt over worker threads of its own, built without the sanitizer, which it
        # then reports; they start no thread of ours and run in every other build.
        setarch "$(uname -m)" -R ctest --preset "$preset" -j "$jobs"
    else
        ctest --preset "$preset" -j "$jobs"
    fi
    if [ "$preset" = ci ]; then
        echo "== mpi =="
        scripts/test-mpi.sh build/ci
    fi
done

echo "== web =="
scripts/test-web.sh

echo "== plain build =="
# As a packager builds: CMake's default generator (make), no preset, no build type, and as if
# the tests' and benchmarks' packages were not there. Installed staged, its programs run as the
# package's do; the window is driven by the test plugin of the ci build above.
rm -rf build/plain
cmake -S . -B build/plain -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' build/plain/CMakeCache.txt ||
    { echo "FAILED: the plain build is not a release build" >&2; exit 1; }
cmake --build build/plain -j "$jobs"
DESTDIR="$PWD/build/plain/staged" cmake --install build/plain --prefix /usr >/dev/null
plain_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/plain/CMakeCache.txt)
scripts/smoke-run.sh build/plain/staged/usr build/ci/tests/app/plugins "$plain_version"

echo "== package =="
# The window in the package is driven by the test plugin of the ci build above.
package_output=$(mktemp)
scripts/package.sh | tee "$package_output"
deb=$(tail -n 1 "$package_output")
rm -f "$package_output"
scripts/check-package.sh "$deb" build/ci/tests/app/plugins
