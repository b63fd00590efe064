#!/usr/bin/env bash
# Runs one Windows program in the project's private Wine prefix and returns its exit code.
# WINEPREFIX names the prefix (the build tree sets it); it is created on first use.
set -uo pipefail

: "${WINEPREFIX:=$PWD/wineprefix}"
export WINEPREFIX
export LC_ALL=ja_JP.UTF-8          # ANSI code page 932
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ ! -f "$WINEPREFIX/.booted" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.booted" ]; then
            wineboot -i >/dev/null 2>&1
            wineserver -w
            touch "$WINEPREFIX/.booted"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec wine "$@"
