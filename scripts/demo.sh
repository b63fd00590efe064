#!/usr/bin/env bash
# The run command: builds the tool and starts it on a demo installation in a private Wine
# prefix (build/demo). With a display the dialog opens there; without one (or with --headless)
# the tool runs under Xvfb, a switch is made, and screenshots of the dialog are saved.
#   bash scripts/demo.sh [--reset] [--headless] [--dpi N]
#     --reset     rebuilds the demo installation from scratch (bitmaps, map, backup, registry)
#     --headless  screenshots even when a display is available
#     --dpi N     the system DPI of the prefix: 96 (100 %, the default), 144 (150 %), 192 (200 %)
# Every phase (setup, build, prefix, demo) prints a line when it starts and at least every 15 s
# while it runs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck disable=SC1091
source "$here/progress.sh"
src=$(cd "$here/.." && pwd)
reset="" headless="" dpi=96
while [ $# -gt 0 ]; do
    case "$1" in
    --reset) reset=1 ;;
    --headless) headless=1 ;;
    --dpi) dpi=${2:?--dpi needs a number}; shift ;;
    *) echo "usage: $0 [--reset] [--headless] [--dpi N]" >&2; exit 2 ;;
    esac
    shift
done

bash "$here/setup.sh"

build="$src/build/demo"
mkdir -p "$build"
echo "build: configuring and building the tool and the demo's helper in build/demo"
started=$SECONDS
progress_run build "$build/configure.log" -- cmake --preset win32 -B "$build" || { cat "$build/configure.log"; exit 1; }
progress_run build "$build/build.log" --progress '^\[ *[0-9]+%\]' -- \
    cmake --build "$build" -j "$(nproc)" --target Tessival tessival_demo || { cat "$build/build.log"; exit 1; }
echo "build: done in $((SECONDS - started)) s"

export WINEPREFIX="$build/wineprefix"
if [ -z "$headless" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    export TESSIVAL_USE_DISPLAY=1
else
    headless=1
    unset TESSIVAL_USE_DISPLAY
fi
echo "prefix: starting ${headless:+Xvfb, }the Wine prefix build/demo/wineprefix (booted on first use) and its wineserver"
started=$SECONDS
trap 'bash "$here/wine-env.sh" stop' EXIT
progress_run prefix "$build/wine-env.log" -- bash "$here/wine-env.sh" start || { cat "$build/wine-env.log"; exit 1; }
# shellcheck disable=SC1091
source "$build/.wine-env"
echo "prefix: ready in $((SECONDS - started)) s"

run() { bash "$here/wine-run.sh" "$@"; }

# The demo installation: the tool's program folder and the product's Drawing folder.
drive_c="$WINEPREFIX/drive_c"
program='C:\Tessival'
drawing='C:\Program Files\Morvane\ORTHAVEN KELO2\5.0\Drawing'
if [ -n "$reset" ]; then
    echo "demo: resetting the demo installation"
    rm -rf "$drive_c/Tessival" "$drive_c/Program Files/Morvane"
fi
echo "demo: writing the demo installation and the prefix's settings"
mkdir -p "$drive_c/Tessival"
cp "$build/Tessival.exe" "$drive_c/Tessival/Tessival.exe"
run "$build/tests/e2e/tessival_demo.exe" install "$program" "$drawing"
# Under Xvfb there is no window manager, so Wine draws the title bars itself.
if [ -n "$headless" ]; then
    run reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
else
    run reg delete 'HKCU\Software\Wine\X11 Driver' /v Decorated /f >/dev/null 2>&1 || true
fi
# shellcheck disable=SC1091
source "$here/dpi-settings.sh"
dpi_fonts
dpi_set "$dpi"

echo "demo: program folder $drive_c/Tessival"
if [ -z "$headless" ]; then
    echo "demo: the dialog opens on $DISPLAY; close it to end the demo"
    run "$program\\Tessival.exe"
    exit 0
fi

shots="$build/screenshots"
[ "$dpi" = 96 ] || shots="$build/screenshots-${dpi}dpi"
mkdir -p "$shots"
shoot() { import -window root -crop "$2" +repage "$shots/$1.png"; }
echo "demo: starting the tool under Xvfb and taking the screenshots"
run "$program\\Tessival.exe" &
tool=$!
rect=$(run "$build/tests/e2e/tessival_demo.exe" question | tr -d '\r')
shoot question "$rect"
rect=$(run "$build/tests/e2e/tessival_demo.exe" answer-no | tr -d '\r')
shoot dialog "$rect"
rect=$(run "$build/tests/e2e/tessival_demo.exe" about | tr -d '\r')
shoot about "$rect"
run "$build/tests/e2e/tessival_demo.exe" close
wait "$tool" || true
# The three side by side, for the README.
convert "$shots/question.png" "$shots/dialog.png" "$shots/about.png" -background white -splice 12x0 \
    -gravity North +append -gravity NorthWest -chop 12x0 "$shots/overview.png"
echo "demo: no display, so the tool ran under Xvfb; a switch was made and its question answered No"
echo "demo: screenshot of the dialog after the switch: $shots/dialog.png"
echo "demo: the question: $shots/question.png, the About box: $shots/about.png, all three: $shots/overview.png"
