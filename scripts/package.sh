#!/usr/bin/env bash
# Builds the release and writes dist/Tessival-<version>.zip with Tessival.exe, its console companion
# Tessival.com (which cmd and PowerShell start for "Tessival /status" and wait for), the Japanese guide
# README.txt, the administrators' page ADMIN.txt (options, exit codes, scripted starts), a template
# IconIDMap.csv (its header line only) and SHA256SUMS. The version is the
# CMake project version (CMakeLists.txt).
#   bash scripts/package.sh [--build-dir DIR] [--out DIR] [--sign CERT.pfx [--password-file F] [--timestamp URL]]
#     --build-dir      the build tree (build/release by default; an existing one is reused as it is)
#     --out            where the zip goes (dist by default)
#     --sign           signs Tessival.exe and Tessival.com with Authenticode (SHA-256) with the certificate and key of
#                      the PKCS#12 file, before SHA256SUMS and the zip are made
#     --password-file  the first line of this file is the PKCS#12 file's password
#     --timestamp      an RFC 3161 timestamp server that countersigns the signature
#
# Without --sign the zip is reproducible: one commit gives the same bytes from any folder, at any
# time. Every time in it is SOURCE_DATE_EPOCH, which is the commit's time (git log -1 --format=%ct)
# unless the caller sets it; outside a git checkout the caller must set it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd -P)
build="$src/build/release"
out="$src/dist"
cert="" password_file="" timestamp=""
usage="usage: $0 [--build-dir DIR] [--out DIR] [--sign CERT.pfx [--password-file F] [--timestamp URL]]"
while [ $# -gt 0 ]; do
    case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --sign) cert=$(realpath "$2"); shift 2 ;;
    --password-file) password_file=$(realpath "$2"); shift 2 ;;
    --timestamp) timestamp=$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
if [ -z "$cert" ] && { [ -n "$password_file" ] || [ -n "$timestamp" ]; }; then
    echo "package: --password-file and --timestamp go with --sign" >&2; exit 2
fi
build=$(realpath -m "$build")
out=$(realpath -m "$out")

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null || true)
    [ "$top" = "$src" ] && SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) || {
        echo "package: not a git checkout: set SOURCE_DATE_EPOCH to the commit's time (git log -1 --format=%ct)" >&2
        exit 2
    }
    if [ -n "$(git -C "$src" status --porcelain 2>/dev/null)" ]; then
        echo "package: note: the tree has changes that are not committed; this zip is not the commit's" >&2
    fi
fi
# Zip entries hold DOS times, which begin in 1980.
if ! [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || [ "$SOURCE_DATE_EPOCH" -lt 315532800 ]; then
    echo "package: SOURCE_DATE_EPOCH '$SOURCE_DATE_EPOCH' is not a time in seconds from 1980 on" >&2; exit 2
fi
export SOURCE_DATE_EPOCH

if [ -z "${TESSIVAL_SKIP_SETUP:-}" ]; then bash "$here/setup.sh"; fi

mkdir -p "$build"
# A tree configured before (the test command's) is only brought up to date. The preset is read
# from the current folder, so configure from the source.
if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$src" && cmake --preset win32 -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF) \
        >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" -j "$(nproc)" --target Tessival TessivalCompanion >"$build/build.log" 2>&1 ||
    { cat "$build/build.log"; exit 1; }
version=$(cat "$build/version.txt")
name="Tessival-$version"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
programs=(Tessival.exe Tessival.com)
for program in "${programs[@]}"; do
    # strip writes SOURCE_DATE_EPOCH as the PE header's time stamp (the link leaves none).
    i686-w64-mingw32-strip -o "$stage/$program" "$build/$program"
    python3 "$here/pe-sign-ready.py" "$stage/$program"
    if [ -n "$cert" ]; then
        sign=(osslsigncode sign -pkcs12 "$cert" -h sha256 -n Tessival)
        [ -z "$password_file" ] || sign+=(-readpass "$password_file")
        [ -z "$timestamp" ] || sign+=(-ts "$timestamp")
        "${sign[@]}" -in "$stage/$program" -out "$stage/signed.$program" >"$stage/sign.log" 2>&1 ||
            { cat "$stage/sign.log" >&2; echo "package: signing $program failed" >&2; exit 1; }
        mv "$stage/signed.$program" "$stage/$program"
        rm "$stage/sign.log"
    fi
done
python3 "$here/make-guide.py" "$src/docs/guide.ja.md" "$stage/README.txt"
python3 "$here/make-guide.py" "$src/docs/admin.ja.md" "$stage/ADMIN.txt"
# The map's template: the header line the tool skips, in Shift-JIS, as the tool reads it.
printf '旧ID,旧名称,新ID,新名称\r\n' | iconv -f UTF-8 -t CP932 >"$stage/IconIDMap.csv"
files=(Tessival.exe Tessival.com README.txt ADMIN.txt IconIDMap.csv)
(cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)

# The zip holds each entry's mode and its time as a local DOS time: both are fixed here, the time
# read in UTC, whatever the caller's umask and time zone.
chmod 0644 "$stage"/*
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
mkdir -p "$out"
rm -f "$out/$name.zip"
# -X: no Unix extra fields; -D: no folder entries; flat, so "Extract all" gives one folder. The
# entries go in the order named.
(cd "$stage" && TZ=UTC0 zip -q -X -D "$out/$name.zip" "${files[@]}" SHA256SUMS)
echo "package: $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes${cert:+, signed})"
