#!/usr/bin/env bash
# The power-cut campaign: builds in build/powercut and runs test_powercut with
# CUTS cuts in each of the first switch, the restore, the moved tool's adoption, a second switch
# after an update of every installed bitmap, and a switch that mends damaged backup copies
# (default 10),
# under Wine and Xvfb as the test user. The program folder and the installation lie on a drive
# of the prefix that is tests/support/powercut_fs; every cut drops what the program had not flushed.
#   bash scripts/powercut-test.sh [CUTS] [SEED] [PHASE]
# PHASE narrows it to first_switch, restore, adoption, second_switch or mend. Prints every cut's "[powercut]" line;
# the whole output is kept in build/powercut/powercut-test.log.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)
cuts=${1:-10}
seed=${2:-}
phase=${3:-}
TEST_USER=${TESSIVAL_TEST_USER:-tessival-test}
build="$src/build/powercut"
mkdir -p "$build" "$build/home"
log="$build/powercut-test.log"

vars=(PATH="$PATH" TESSIVAL_BUILD_DIR="$build" TESSIVAL_POWERCUT_CUTS="$cuts")
[ -z "$seed" ] || vars+=(TESSIVAL_POWERCUT_SEED="$seed")
[ -z "$phase" ] || vars+=(TESSIVAL_POWERCUT_PHASE="$phase")
status=0
if [ "$(id -u)" -eq 0 ]; then
    bash "$here/setup.sh"
    chown -R "$TEST_USER:" "$build"
    runuser -u "$TEST_USER" -- env -i "${vars[@]}" HOME="$build/home" USER="$TEST_USER" \
        bash "$here/test.sh" --inner -R '^test_powercut$' -V >"$log" 2>&1 || status=$?
else
    bash "$here/setup.sh"
    env "${vars[@]}" bash "$here/test.sh" --inner -R '^test_powercut$' -V >"$log" 2>&1 || status=$?
fi
grep -E '\[powercut\]|Failure|Which is|\[  FAILED  \]' "$log" | sed 's/^[0-9]*: //' | awk '!seen[$0]++' || true
tail -n 4 "$log"
exit $status
