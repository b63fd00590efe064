#!/usr/bin/env bash
# Installs what building and testing need on Debian; installs only what is missing and is safe to run again.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck disable=SC1091
source "$here/progress.sh"
TEST_USER=${TESSIVAL_TEST_USER:-tessival-test}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
    cmake make googletest
    wine wine64 wine32:i386
    xvfb xauth x11-utils imagemagick fonts-ipafont-gothic locales
    clang-14 libclang-rt-14-dev clang-format python3 zip unzip
    osslsigncode openssl faketime
    libfuse3-dev fuse3 pkg-config
    dosfstools inotify-tools
    libreoffice-calc-nogui
    chromium
)
[ "$(id -u)" -eq 0 ] || packages+=(sudo)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
    fi
    # A password prompt comes now, before apt's output goes to a log.
    [ "$(id -u)" -eq 0 ] || sudo -v
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    echo "setup: apt-get update"
    progress_run setup "$log" -- as_root apt-get update || { cat "$log"; exit 1; }
    echo "setup: apt-get install"
    progress_run setup "$log" -- as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" ||
        { cat "$log"; exit 1; }
    echo "setup: installed ${#missing[@]} packages"
else
    echo "setup: all ${#packages[@]} packages are installed"
fi

# Wine maps Japanese file names only through a generated ja_JP.UTF-8 locale.
if ! locale -a 2>/dev/null | grep -qiE '^ja_JP\.utf-?8$'; then
    echo "setup: generating ja_JP.UTF-8"
    as_root localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

# The power-cut tests mount a FUSE file system as the test user, through fuse3's setuid
# fusermount3. Debian's udev rule makes /dev/fuse 0666; a container without udev leaves it 0600.
if [ -c /dev/fuse ]; then
    if [ "$(stat -c %a /dev/fuse)" != 666 ]; then
        echo "setup: making /dev/fuse usable by every user (0666, as Debian's udev rule sets it)"
        as_root chmod 0666 /dev/fuse
    fi
else
    echo "setup: no /dev/fuse (load the fuse module); the power-cut tests will fail to mount"
fi

# Root ignores read-only attributes under Wine, so the Wine phase runs as an ordinary user.
if [ "$(id -u)" -eq 0 ] && ! id -u "$TEST_USER" >/dev/null 2>&1; then
    echo "setup: creating user $TEST_USER"
    useradd --create-home --shell /bin/bash "$TEST_USER"
fi
