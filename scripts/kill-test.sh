#!/usr/bin/env bash
# The long kill campaign: builds in build/kill and runs the kill test with TRIALS kills in each
# of the backup, the switch and the restore (default 30), under Wine and Xvfb as the test user.
#   bash scripts/kill-test.sh [TRIALS] [SEED]
# Prints every trial's "[kill]" line with its seed; the whole output is kept in build/kill/kill-test.log.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)
trials=${1:-30}
seed=${2:-}
TEST_USER=${TESSIVAL_TEST_USER:-tessival-test}
build="$src/build/kill"
mkdir -p "$build" "$build/home"
log="$build/kill-test.log"

vars=(PATH="$PATH" TESSIVAL_BUILD_DIR="$build" TESSIVAL_KILL_TRIALS="$trials")
[ -z "$seed" ] || vars+=(TESSIVAL_KILL_SEED="$seed")
status=0
if [ "$(id -u)" -eq 0 ]; then
    bash "$here/setup.sh"
    chown -R "$TEST_USER:" "$build"
    runuser -u "$TEST_USER" -- env -i "${vars[@]}" HOME="$build/home" USER="$TEST_USER" \
        bash "$here/test.sh" --inner -R '^test_kill$' -V >"$log" 2>&1 || status=$?
else
    env "${vars[@]}" bash "$here/test.sh" --inner -R '^test_kill$' -V >"$log" 2>&1 || status=$?
fi
grep -E '\[kill\]|Failure|Expected|Which is|\[  FAILED  \]' "$log" | sed 's/^[0-9]*: //' || true
tail -n 4 "$log"
exit $status
