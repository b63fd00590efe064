#!/usr/bin/env bash
# Runs the copy on threads that end under Wine's heap checks, which fill freed blocks: a thread's
# end that destroys an object in freed memory then frees a pointer of the fill, and Wine names it.
#     thread_end_heap_test.sh SOURCE_DIR TEST_FILE_COPY_EXE
set -uo pipefail
src=$1 exe=$2
: "${WINEPREFIX:?ctest sets WINEPREFIX}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# A file, not a pipe: Wine's background processes keep a pipe open after the program ends.
WINEDEBUG=warn+heap timeout 300 bash "$src/scripts/wine-run.sh" "$exe" --gtest_filter=FileCopy.CopiesOnThreadsThatEnd \
    >"$log" 2>&1
status=$?
if [ $status -ne 0 ]; then
    cat "$log"
    echo "thread_end_heap_test: the copies on ending threads failed (exit $status)"
    exit 1
fi
if grep -a ':heap:' "$log"; then
    echo "thread_end_heap_test: Wine's heap checks found a bad block (above) as the copying threads ended"
    exit 1
fi
grep -aq '\[  PASSED  \] 1 test' "$log" || { cat "$log"; echo "thread_end_heap_test: the test did not run"; exit 1; }
