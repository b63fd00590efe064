#!/usr/bin/env bash
# Builds the icon map fuzzer natively (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it for SECONDS (default 60) on the Shift-JIS seed corpus plus the corpus it has grown.
#   bash scripts/fuzz.sh [SECONDS] [extra libFuzzer options, e.g. -fork=8]
# Prints one "fuzz: ..." line with the figures; exits non-zero on any finding, whose input is
# kept in build/fuzz/findings/. TESSIVAL_FUZZ_DIR moves the build (default build/fuzz).
set -euo pipefail
# Read whole before it runs, so editing this file during a long campaign cannot derail it.
{
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)
seconds=${1:-60}
shift || true
out=${TESSIVAL_FUZZ_DIR:-$src/build/fuzz}
cxx=${TESSIVAL_FUZZ_CXX:-clang++-14}
mkdir -p "$out/corpus" "$out/findings"

# Only the parts that include no Windows header: the parser, its encoding step, the separator
# helpers, the tables.
sources=(src/win/ansi_text.cpp src/win/path.cpp src/map/icon_id_map.cpp src/map/map_encoding.cpp
         tests/fuzz/icon_id_map_fuzz.cpp)
binary="$out/icon_id_map_fuzz"
need_build=0
[ -x "$binary" ] || need_build=1
for s in "${sources[@]}" src/win/ansi_text.h src/win/code_page.h src/win/path.h src/map/icon_id_map.h src/map/map_encoding.h; do
    [ "$src/$s" -nt "$binary" ] && need_build=1
done
if [ $need_build -eq 1 ]; then
    # The code under test carries the coverage instrumentation; the harness with its models does
    # not, so coverage figures count the tool's own code and the models cost no tracing.
    flags=(-std=c++20 -O1 -g -Wall -Wextra -Werror -Isrc -fno-sanitize-recover=all)
    (
        cd "$src"
        objs=()
        for s in "${sources[@]}"; do
            o="$out/$(basename "$s" .cpp).o"
            if [[ $s == tests/* ]]; then
                "$cxx" "${flags[@]}" -fsanitize=address,undefined -c "$s" -o "$o" || exit 1
            else
                "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "$s" -o "$o" || exit 1
            fi
            objs+=("$o")
        done
        "$cxx" -fsanitize=fuzzer,address,undefined "${objs[@]}" -o "$binary"
    ) >"$out/build.log" 2>&1 || {
        cat "$out/build.log"
        echo "fuzz: FAILED to build the fuzzer"
        exit 1
    }
fi

# The fuzzer writes what it finds into its corpus folder, so it is given a copy of the seeds and
# never the checked-in folder itself.
cp -p "$src/tests/fuzz/corpus/"* "$out/corpus/"

log="$out/last-run.log"
status=0
(cd "$out" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/findings/" -dict="$src/tests/fuzz/map.dict" "$@" \
    "$out/corpus") >"$log" 2>&1 || status=$?

# The figures, from libFuzzer's final stats or, in fork mode, its last status line.
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
[ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")
ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")
corpus=$(find "$out/corpus" -type f | wc -l)
findings=$(find "$out/findings" -type f | wc -l)

if [ $status -ne 0 ] || [ "$findings" -ne 0 ]; then
    grep -E 'ERROR|PROPERTY VIOLATED|runtime error|SUMMARY|Test unit written|artifact' "$log" | head -20 || true
    echo "fuzz: FINDING after ${runs:-?} runs (exit $status); inputs in ${out#"$src"/}/findings, log ${log#"$src"/}"
    exit 1
fi
echo "fuzz: OK, ${seconds} s, ${runs:-?} runs, cov ${cov:-?}, ft ${ft:-?}, corpus $corpus files, no findings"
exit 0
}
