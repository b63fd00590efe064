#!/usr/bin/env bash
# The test command: installs what is missing, builds for 32-bit Windows and runs every test
# under Wine and Xvfb, never as root. Ends with ctest's summary; non-zero on any failure.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)
TEST_USER=${TESSIVAL_TEST_USER:-tessival-test}
export TESSIVAL_TEST_USER=$TEST_USER

if [ "${1:-}" != "--inner" ]; then
    bash "$here/setup.sh"
    if [ "$(id -u)" -eq 0 ]; then
        # The checkout may sit where the test user cannot enter: give that user its own copy.
        work=$(mktemp -d /tmp/tessival-test.XXXXXX)
        trap 'rm -rf "$work"' EXIT
        mkdir -p "$work/src" "$work/home"
        tar -C "$src" --exclude=./build --exclude=./.git --exclude=./demo -cf - . | tar -C "$work/src" -xf -
        chown -R "$TEST_USER:" "$work"
        # The copy has no git: the package tests get the commit's time from here (scripts/package.sh).
        epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)}
        status=0
        runuser -u "$TEST_USER" -- env -i PATH="$PATH" HOME="$work/home" USER="$TEST_USER" \
            ${epoch:+SOURCE_DATE_EPOCH="$epoch"} bash "$work/src/scripts/test.sh" --inner || status=$?
        exit $status
    fi
fi

shift || true
build=${TESSIVAL_BUILD_DIR:-$src/build/win32}
cd "$src"
# Every source is in the style .clang-format describes.
sources=$(find src tests bench -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
# shellcheck disable=SC2086
clang-format --dry-run --Werror $sources || { echo "format: run clang-format -i on the files above"; exit 1; }
echo "format: $(echo "$sources" | wc -l) sources checked"
mkdir -p "$build"
cmake --preset win32 -B "$build" >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

export WINEPREFIX="$build/wineprefix"
bash "$here/wine-env.sh" start
trap 'bash "$here/wine-env.sh" stop' EXIT
source "$build/.wine-env"

# The map parser's fuzz smoke test, natively, in every full run (a run narrowed by ctest arguments
# skips it). It prints one "fuzz:" line and stops the run on a finding.
if [ $# -eq 0 ]; then
    TESSIVAL_FUZZ_DIR="$build/fuzz" bash "$here/fuzz.sh" 60
fi

cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 900 "$@"
