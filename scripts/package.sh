#!/usr/bin/env bash
# Builds the release and writes dist/Tessival-<version>.zip with Tessival.exe, the Japanese guide
# README.txt, a template IconIDMap.csv (its header line only) and SHA256SUMS. The version is the
# CMake project version (CMakeLists.txt).
#   bash scripts/package.sh [--build-dir DIR] [--out DIR]
#     --build-dir  the build tree (build/release by default; an existing one is reused as it is)
#     --out        where the zip goes (dist by default)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)
build="$src/build/release"
out="$src/dist"
while [ $# -gt 0 ]; do
    case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
    esac
done

if [ -z "${TESSIVAL_SKIP_SETUP:-}" ]; then bash "$here/setup.sh"; fi

mkdir -p "$build"
# A tree configured before (the test command's) is only brought up to date.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset win32 -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" -j "$(nproc)" --target Tessival >"$build/build.log" 2>&1 ||
    { cat "$build/build.log"; exit 1; }
version=$(cat "$build/version.txt")
name="Tessival-$version"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$build/Tessival.exe" "$stage/Tessival.exe"
i686-w64-mingw32-strip "$stage/Tessival.exe"
python3 "$here/make-guide.py" "$src/docs/guide.ja.md" "$stage/README.txt"
# The map's template: the header line the tool skips, in Shift-JIS, as the tool reads it.
printf '旧ID,旧名称,新ID,新名称\r\n' | iconv -f UTF-8 -t CP932 >"$stage/IconIDMap.csv"
(cd "$stage" && sha256sum Tessival.exe README.txt IconIDMap.csv >SHA256SUMS)

mkdir -p "$out"
rm -f "$out/$name.zip"
# -X: no Unix extra fields; -D: no folder entries; flat, so "Extract all" gives one folder.
(cd "$stage" && zip -q -X -D "$out/$name.zip" Tessival.exe README.txt IconIDMap.csv SHA256SUMS)
echo "package: $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"
