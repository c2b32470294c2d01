#!/usr/bin/env bash
# Checks the sources' format, then builds and runs every test: the optimised build with
# warnings as errors, the same tests under the address and undefined-behaviour sanitizers,
# the chart's tests under the thread sanitizer (the chart draws on a second thread), and the
# core's tests built for 32-bit x86 with x87 arithmetic (results must not depend on extended
# intermediates); last, the Debian package, built and checked as a user would meet it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build test

echo "== format =="
scripts/check-format.sh
scripts/check-layers.sh

jobs=$(nproc)
for preset in ci asan tsan x87; do
    echo "== $preset =="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    if [ "$preset" = tsan ]; then
        # The thread sanitizer needs the fixed memory layout some kernels' address
        # randomisation breaks; the tests run without that randomisation.
        setarch "$(uname -m)" -R ctest --preset "$preset" -j "$jobs"
    else
        ctest --preset "$preset" -j "$jobs"
    fi
done

echo "== package =="
# The window in the package is driven by the test plugin of the ci build above.
package_output=$(mktemp)
scripts/package.sh | tee "$package_output"
deb=$(tail -n 1 "$package_output")
rm -f "$package_output"
scripts/check-package.sh "$deb" build/ci/tests/app/plugins
