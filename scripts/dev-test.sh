#!/usr/bin/env bash
# For a developer working as root in the checkout: builds in build/NAME (owned by the test user)
# and runs the tests there as that user, without copying the tree. Extra arguments go to ctest,
# e.g.  bash scripts/dev-test.sh mine -R test_path
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)
name=${1:?usage: dev-test.sh NAME [ctest args]}
shift
TEST_USER=${TESSIVAL_TEST_USER:-tessival-test}
build="$src/build/$name"
mkdir -p "$build" "$build/home"
chown -R "$TEST_USER:" "$build"
exec runuser -u "$TEST_USER" -- env -i PATH="$PATH" HOME="$build/home" USER="$TEST_USER" \
    TESSIVAL_BUILD_DIR="$build" bash "$src/scripts/test.sh" --inner "$@"
