#!/usr/bin/env bash
# The test command: installs what is missing, builds for 32-bit Windows and runs every test
# under Wine and Xvfb, never as root. Ends with ctest's summary; non-zero on any failure.
# Every phase (setup, format, build, prefix, fuzz, tests) prints a line when it starts and at
# least every 15 s while it runs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)
TEST_USER=${TESSIVAL_TEST_USER:-tessival-test}
export TESSIVAL_TEST_USER=$TEST_USER
# shellcheck disable=SC1091
source "$here/progress.sh"

if [ "${1:-}" != "--inner" ]; then
    bash "$here/setup.sh"
    if [ "$(id -u)" -eq 0 ]; then
        # The checkout may sit where the test user cannot enter: give that user its own copy.
        echo "setup: copying the tree for the test user $TEST_USER"
        work=$(mktemp -d /tmp/tessival-test.XXXXXX)
        # A test that failed may leave its mounts behind (the power-cut file system): they go
        # before the copy does, so rm never walks into them.
        cleanup() {
            findmnt -rn -o TARGET | grep -F "$work/" | sort -r | while read -r m; do umount -l "$m" || true; done
            rm -rf "$work"
        }
        trap cleanup EXIT
        mkdir -p "$work/src" "$work/home" "$work/small-fs"
        tar -C "$src" --exclude=./build --exclude=./.git --exclude=./demo -cf - . | tar -C "$work/src" -xf -
        chown -R "$TEST_USER:" "$work"
        # The copy has no git: the package tests get the commit's time from here (scripts/package.sh).
        epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)}
        # The full-disk tests fill a small real file system, mapped as a drive of the test prefix.
        # Only root can mount one, so it is mounted here, owned by the test user, and named to it.
        small_fs=""
        if mount -t tmpfs -o "size=${TESSIVAL_SMALL_FS_SIZE:-8m},mode=0755,uid=$(id -u "$TEST_USER"),gid=$(id -g "$TEST_USER")" \
            tessival-small "$work/small-fs"; then
            small_fs="$work/small-fs"
        else
            echo "test: cannot mount a tmpfs; the full-disk tests will be skipped"
        fi
        # The rounded-time tests run the tool on a real FAT32 file system: an image made here and
        # loop-mounted, where the kernel has FAT. Debian's FUSE driver (fusefat) is no stand-in: a
        # renamed folder loses its files there, and a time set through a handle does not hold.
        fat_fs="" fat_device=""
        mkdir -p "$work/fat" "$work/fat-device"
        fat_image="$work/fat-device/fat32.img"
        if truncate -s 64M "$fat_image" && mkfs.vfat -F 32 -n TESSIVAL "$fat_image" >/dev/null 2>&1; then
            chown -R "$TEST_USER:" "$work/fat-device" "$work/fat"
            if mount -t vfat -o "loop,uid=$(id -u "$TEST_USER"),gid=$(id -g "$TEST_USER")" "$fat_image" "$work/fat" 2>/dev/null; then
                fat_fs="$work/fat" fat_device="$fat_image"
            else
                echo "test: cannot loop-mount a FAT32 image (no vfat in this kernel); the rounded-time tests will be skipped"
            fi
        else
            echo "test: cannot make a FAT32 image (mkfs.vfat); the rounded-time tests will be skipped"
        fi
        status=0
        # Arguments (ctest's, such as -R) go through to the inner run.
        runuser -u "$TEST_USER" -- env -i PATH="$PATH" HOME="$work/home" USER="$TEST_USER" \
            ${epoch:+SOURCE_DATE_EPOCH="$epoch"} TESSIVAL_SMALL_FS="$small_fs" \
            TESSIVAL_FAT_FS="$fat_fs" TESSIVAL_FAT_DEVICE="$fat_device" \
            TESSIVAL_CMAKE_OPTIONS="${TESSIVAL_CMAKE_OPTIONS:-}" \
            bash "$work/src/scripts/test.sh" --inner "$@" || status=$?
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
echo "build: configuring and building in ${build#"$src"/}"
started=$SECONDS
# shellcheck disable=SC2086
progress_run build "$build/configure.log" -- cmake --preset win32 -B "$build" ${TESSIVAL_CMAKE_OPTIONS:-} ||
    { cat "$build/configure.log"; exit 1; }
progress_run build "$build/build.log" --progress '^\[ *[0-9]+%\]' -- cmake --build "$build" -j "$(nproc)" ||
    { cat "$build/build.log"; exit 1; }
echo "build: done in $((SECONDS - started)) s"

export WINEPREFIX="$build/wineprefix"
echo "prefix: starting Xvfb, the Wine prefix (booted on first use) and its wineserver"
started=$SECONDS
trap 'bash "$here/wine-env.sh" stop' EXIT
progress_run prefix "$build/wine-env.log" -- bash "$here/wine-env.sh" start || { cat "$build/wine-env.log"; exit 1; }
source "$build/.wine-env"
echo "prefix: ready in $((SECONDS - started)) s"

# The FAT32 file system is drive R: of the prefix. Wine names a drive's file system from the boot
# sector of the device its "r::" link names, read when its drive service starts (nothing of the
# prefix runs now); and it looks the device file up by the drive that holds it, so the image's
# folder is drive Y:, with the same device.
dosdevices="$WINEPREFIX/dosdevices"
rm -f "$dosdevices/r:" "$dosdevices/r::" "$dosdevices/y:" "$dosdevices/y::"
if [ -n "${TESSIVAL_FAT_FS:-}" ] && [ -n "${TESSIVAL_FAT_DEVICE:-}" ]; then
    ln -s "$TESSIVAL_FAT_FS" "$dosdevices/r:"
    ln -s "$TESSIVAL_FAT_DEVICE" "$dosdevices/r::"
    ln -s "$(dirname "$TESSIVAL_FAT_DEVICE")" "$dosdevices/y:"
    ln -s "$TESSIVAL_FAT_DEVICE" "$dosdevices/y::"
    echo "prefix: the FAT32 file system is drive R:"
fi

# The map parser's fuzz smoke test, natively, in every full run (a run narrowed by ctest arguments
# skips it). It prints one "fuzz:" line and stops the run on a finding.
if [ $# -eq 0 ]; then
    echo "fuzz: building the map fuzzer natively and running it for 60 s"
    progress_run fuzz "$build/fuzz-smoke.log" --show -- env TESSIVAL_FUZZ_DIR="$build/fuzz" bash "$here/fuzz.sh" 60
fi

cd "$build"
echo "tests: ctest -j $(nproc)${*:+ $*}"
progress_run tests "$build/ctest.log" --show --progress '^ *[0-9]+/[0-9]+ Test' -- \
    ctest --output-on-failure -j "$(nproc)" --timeout 900 "$@"
