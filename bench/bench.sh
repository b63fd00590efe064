#!/usr/bin/env bash
# The benchmark command. On its own it installs what is missing, builds in build/bench, writes the
# full fixture into that tree's private Wine prefix and runs every measure against its goals:
#     bash bench/bench.sh [--scale S] [--rounds N] [--only switch|restore|backup|verify]
# --scale S writes the fixture at S times its full size (a shorter run on a slow machine).
# It exits non-zero when a goal is missed. The test suite runs it at a tenth of the size, in two
# rounds with the goals off, inside its own Wine session, as a smoke test of the harness:
#     bash bench/bench.sh --smoke BENCH_EXE TESSIVAL_EXE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)

# Writes the fixture below the prefix's drive C:, runs the driver on it, and removes it again.
measure() { # bench_exe tessival_exe fixture_name scale driver_args...
    local bench_exe=$1 tool_exe=$2 name=$3 scale=$4
    shift 4
    local root="$WINEPREFIX/drive_c/$name"
    echo "bench: writing the fixture (scale $scale) in C:\\$name" >&2
    python3 "$here/make_fixture.py" "$root" "$tool_exe" --scale "$scale"
    # The fixture is up to a gigabyte of new files: written back now, before the first round,
    # their writeback does not run alongside it.
    sync
    local status=0
    bash "$src/scripts/wine-run.sh" "$bench_exe" "C:\\$name" "$@" || status=$?
    rm -rf "$root" || echo "bench: C:\\$name could not be removed whole" >&2
    return $status
}

if [ "${1:-}" = "--smoke" ]; then
    : "${WINEPREFIX:?the test suite sets WINEPREFIX}"
    # Two rounds show that the alternation works; the goals need the full size. A step here takes
    # about a minute: one that takes five has hung, and the run stops with its name.
    measure "$2" "$3" tessival-bench-smoke 0.1 --no-goals --rounds 2 --step-limit 300
    exit
fi

scale=1
if [ "${1:-}" = "--scale" ]; then
    scale=${2:?--scale needs a number}
    shift 2
fi

bash "$src/scripts/setup.sh"
build="$src/build/bench"
mkdir -p "$build"
cd "$src"
echo "bench: building in build/bench" >&2
cmake --preset win32 -B "$build" >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target tessival_bench Tessival >"$build/build.log" 2>&1 ||
    { cat "$build/build.log"; exit 1; }

export WINEPREFIX="$build/wineprefix"
bash "$src/scripts/wine-env.sh" start
trap 'bash "$src/scripts/wine-env.sh" stop' EXIT
# shellcheck disable=SC1091
source "$build/.wine-env"
measure "$build/bench/tessival_bench.exe" "$build/Tessival.exe" tessival-bench "$scale" "$@"
