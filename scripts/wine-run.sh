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

# Wine's own background processes (services.exe and the rest) inherit the descriptors of the
# program that started them and outlive it. Handing them files, not the caller's pipes, keeps
# a caller such as ctest from waiting for an end of output that never comes.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
wine "$@" <"${TESSIVAL_STDIN:-/dev/null}" >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
exit $status
