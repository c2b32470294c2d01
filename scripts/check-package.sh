#!/usr/bin/env bash
# Checks a Debian package of circle-area as a user would meet it: what it holds, its desktop
# entry and metadata through their validators, lintian, the programs' hardening, both programs
# run from the package's files unpacked into a temporary folder (scripts/smoke-run.sh; the
# window is driven by the test plugin of a build with tests, tests/app/WindowDriverPlugin.cpp),
# and last a second build of these sources, which must give the same bytes
# (scripts/check-reproducible.sh).
# Usage: scripts/check-package.sh DEB PLUGIN_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "Usage: scripts/check-package.sh DEB PLUGIN_DIR" >&2
    exit 2
fi
deb=$(realpath "$1")
plugins=$(cd "$2" && pwd)
cd "$(dirname "$0")/.."

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
version=$(dpkg-deb -f "$deb" Version)

# One application id names the desktop entry, the metadata and every icon.
entries=("$unpacked"/usr/share/applications/*.desktop)
if [ ${#entries[@]} -ne 1 ] || [ ! -f "${entries[0]}" ]; then
    fail "the package holds ${#entries[@]} desktop entries, not one"
    entries=("$unpacked/usr/share/applications/none.desktop")
fi
id=$(basename "${entries[0]}" .desktop)
echo "application id: $id, version $version"

expected_files=(
    usr/bin/circle-area
    usr/bin/circle-area-cli
    "usr/share/applications/$id.desktop"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/man/man1/circle-area.1.gz
    usr/share/man/man1/circle-area-cli.1.gz
    usr/share/doc/circle-area/copyright
    usr/share/doc/circle-area/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected_files+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected_files[@]}"; do
    [ -f "$unpacked/$file" ] || fail "the package has no /$file"
done
for file in usr/bin/circle-area usr/bin/circle-area-cli; do
    [ -x "$unpacked/$file" ] || fail "/$file is not executable"
done
for size in 16 22 24 32 48 64 128 256; do
    png="$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] && ! file -b "$png" | grep -q "^PNG image data, $size x $size," &&
        fail "${png#"$unpacked"} is not a PNG of $size x $size: $(file -b "$png")"
done
for page in circle-area circle-area-cli; do
    gz="$unpacked/usr/share/man/man1/$page.1.gz"
    [ -f "$gz" ] && ! gzip -t "$gz" && fail "${gz#"$unpacked"} is not gzip"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$unpacked/usr/share/doc/circle-area/copyright" ||
    fail "the copyright file is not in the machine-readable format"

echo "-- desktop-file-validate"
# Its hints too (more than one main category puts the entry in the menu twice).
if ! said=$(desktop-file-validate "$unpacked/usr/share/applications/$id.desktop" 2>&1); then
    fail "desktop-file-validate: $said"
elif [ -n "$said" ]; then
    fail "desktop-file-validate: $said"
fi
# Recommended is only what the window uses that the shared libraries do not bring: a font
# with Hangul for the result lines.
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in $(echo "$recommends" | tr ',|' '  '); do
    case $package in
    fonts-*) ;;
    *) fail "the package recommends $package, which the program does not load" ;;
    esac
done
echo "-- appstreamcli validate --no-net"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli validate"
grep -q "<id>$id</id>" "$unpacked/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the metadata's component id is not $id"
grep -q "<release version=\"$version\"" "$unpacked/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the metadata has no release $version"
grep -qx "Icon=$id" "$unpacked/usr/share/applications/$id.desktop" ||
    fail "the desktop entry's icon is not $id"

echo "-- hardening"
# Relocations read-only after start (relro), with every symbol bound at start (-z now) so that
# all of them can be.
for file in usr/bin/circle-area usr/bin/circle-area-cli; do
    headers=$(readelf -lW "$unpacked/$file") dynamic=$(readelf -dW "$unpacked/$file")
    grep -q GNU_RELRO <<<"$headers" || fail "/$file is not linked with -z relro"
    grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "/$file is not linked with -z now"
done

echo "-- no trace of the folders it was built in"
# The sources' folder, and the build folder the .deb lies in, as scripts/package.sh makes it.
for folder in "$PWD" "$(dirname "$deb")"; do
    traces=$(grep -rlF -- "$folder" "$unpacked" || true)
    [ -z "$traces" ] || fail "these files name $folder: ${traces//"$unpacked"/}"
done

echo "-- lintian"
# Warnings fail as errors do: each one is fixed or, with its reason, overridden in the package.
status=0
lintian_output=$(lintian --fail-on error,warning --color never "$deb" 2>&1) || status=$?
# Run as root, lintian says it would rather not be; that is about this machine, not the package.
grep -v '^running with root privileges is not recommended!$' <<<"$lintian_output" || true
[ "$status" -eq 0 ] || fail "lintian ended with status $status"

echo "-- both programs, unpacked"
scripts/smoke-run.sh "$unpacked/usr" "$plugins" "$version" ||
    fail "the programs did not run from the unpacked package as they should"

echo "-- a second build, elsewhere and later"
scripts/check-reproducible.sh "$deb" || fail "a second build of these sources gave another package"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of $deb failed" >&2
    exit 1
fi
echo "$deb: every check passed"
