#!/usr/bin/env bash
# Screenshots of the boxes a run ends with when it cannot do its job, on the demo installation:
# an empty map, no KELO folder, no installation, a bitmap that cannot be overwritten, and an
# option the program does not know. Writes them to docs/. Runs the demo first (headless), which
# builds the tool and takes the dialog's own screenshots.
#   bash scripts/outcome-screenshots.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/.." && pwd)
bash "$here/demo.sh" --headless --reset
build="$src/build/demo"
export WINEPREFIX="$build/wineprefix"
unset TESSIVAL_USE_DISPLAY
trap 'bash "$here/wine-env.sh" stop' EXIT
bash "$here/wine-env.sh" start >"$build/wine-env.log" 2>&1
source "$build/.wine-env"
run() { bash "$here/wine-run.sh" "$@"; }
demo() { run "$build/tests/e2e/tessival_demo.exe" "$@" | tr -d '\r'; }

drive_c="$WINEPREFIX/drive_c"
program='C:\Tessival'
drawing='C:\Program Files\Morvane\ORTHAVEN KELO2\5.0\Drawing'
out="$src/docs"

fresh() {
    rm -rf "$drive_c/Tessival" "$drive_c/Program Files/Morvane"
    mkdir -p "$drive_c/Tessival"
    cp "$build/Tessival.exe" "$drive_c/Tessival/Tessival.exe"
    demo install "$program" "$drawing" >/dev/null
}

# The dialog and the box a click on the switch button ends with.
shoot_switch() {
    local name=$1
    run "$program\\Tessival.exe" &
    local tool=$!
    local rect
    rect=$(demo question)
    import -window root -crop "$rect" +repage "$out/box-$name.png"
    demo answer-ok >/dev/null || true
    demo close >/dev/null || true
    wait "$tool" || true
    echo "outcomes: docs/box-$name.png"
}

fresh
printf '旧ID,旧名称,新ID,新名称\r\n' | iconv -f UTF-8 -t CP932 >"$drive_c/Tessival/IconIDMap.csv"
shoot_switch no-rows

fresh
rm -rf "$drive_c/Tessival/KELO"
shoot_switch no-old-look

fresh
run reg delete 'HKLM\SOFTWARE\Morvane\ORTHAVEN KELO2' /v CurVer /f >/dev/null 2>&1
shoot_switch no-installation

# An installed bitmap that is a folder cannot be overwritten: the switch stops, and says which.
fresh
installed="$drive_c/Program Files/Morvane/ORTHAVEN KELO2/5.0/Drawing/ICON16"
victim=$(find "$installed" -name '*.bmp' | sort | head -1)
rm -f "$victim" && mkdir "$victim"
shoot_switch switch-failed

# An option the program does not know: a box and no dialog, so the screen is cut to the box. Started
# through start, which gives it no standard handles: with this script's output in a file, the
# program would find its output redirected and write the text there instead of showing the box.
fresh
run start /wait "$program\\Tessival.exe" /bogus &
tool=$!
sleep 3
import -window root "$out/box-unknown-option.png"
convert "$out/box-unknown-option.png" -trim +repage "$out/box-unknown-option.png"
kill "$tool" 2>/dev/null || true
wait "$tool" || true
echo "outcomes: docs/box-unknown-option.png"
