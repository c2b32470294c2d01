#!/usr/bin/env bash
# Builds the Debian package of circle-area: a release build with Debian's build flags (the
# hardening they bring included, with every symbol bound at start) in build/package, or in the
# folder given, then CPack. The last line of output is the path of the .deb.
# The same sources give the same .deb, byte for byte, wherever and whenever they are built:
# every time stamp in it is SOURCE_DATE_EPOCH, taken from the last commit when it is not set.
# Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
build=build/package
if [ $# -gt 0 ]; then
    build=$(realpath -m "$1")
fi
cd "$(dirname "$0")/.."

scripts/deps.sh build package

SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

# Debian's defaults link with "-z relro"; "-z now" binds every symbol at start, so that the
# tables relro protects can be made read-only whole.
export DEB_BUILD_MAINT_OPTIONS="hardening=+bindnow${DEB_BUILD_MAINT_OPTIONS:+ $DEB_BUILD_MAINT_OPTIONS}"
flags=(
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
)
# The package holds no MPI program: circle-area-mpi is for clusters, built from the sources there.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCIRCLE_AREA_BENCHMARKS=OFF -DCIRCLE_AREA_MPI=OFF "${flags[@]}" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$(cd "$build" && pwd)/circle-area_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
