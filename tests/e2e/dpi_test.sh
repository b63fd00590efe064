#!/usr/bin/env bash
# Runs test_dpi_layout at 96, 144 and 192 DPI in a Wine prefix of its own: the DPI (LogPixels) is
# read by every program that starts in a prefix, so the shared test prefix must keep 96.
#   dpi_test.sh SOURCE_DIR PREFIX CHECK_EXE      (DISPLAY names the Xvfb display)
set -euo pipefail
src=$1 check=$3
export WINEPREFIX=$2 LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
here="$src/scripts"
fail() { echo "dpi test: $*" >&2; exit 1; }

# The prefix's own wineserver, kept alive for the three runs and ended afterwards.
bash "$here/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
source "$here/dpi-settings.sh"
dpi_fonts

for dpi in 96 144 192; do
    dpi_set "$dpi"
    echo "dpi test: $dpi DPI"
    TESSIVAL_DPI=$dpi timeout 300 bash "$here/wine-run.sh" "$check" || fail "the dialogs at $dpi DPI are not as the template lays them out (see above)"
done
