#!/usr/bin/env bash
# Starts or stops what Windows programs need here: an Xvfb display on a free number, the private
# Wine prefix booted once, and a persistent wineserver.  "start" writes the variables to source
# into $WINEPREFIX/../.wine-env; "stop" ends both.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the private prefix}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
envfile="$(dirname "$WINEPREFIX")/.wine-env"
# wine-run.sh adds winemenubuilder.exe=d to these overrides.
export LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=

case "${1:-}" in
start)
    display=""
    if [ -z "${TESSIVAL_USE_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
        fifo=$(mktemp -u)
        mkfifo "$fifo"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
        xvfb_pid=$!
        read -r number <"$fifo"
        rm -f "$fifo"
        display=":$number"
    else
        xvfb_pid=""
        display=$DISPLAY
    fi
    export DISPLAY=$display
    # Boots the prefix on first use.
    bash "$here/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
    # Xvfb has no window manager, and Wine waits 2 s for one whenever it hides a window it
    # leaves to the manager, so every message box took 2 s to close: on our own Xvfb, Wine
    # manages its windows itself. On a real display the desktop's manager does.
    x11key='HKCU\Software\Wine\X11 Driver'
    if [ -n "$xvfb_pid" ]; then
        bash "$here/wine-run.sh" reg add "$x11key" /v Managed /d N /f >/dev/null 2>&1 || true
    else
        bash "$here/wine-run.sh" reg delete "$x11key" /v Managed /f >/dev/null 2>&1 || true
    fi
    wineserver -w
    wineserver -p
    {
        echo "export DISPLAY=$display"
        echo "export WINEPREFIX=$WINEPREFIX"
        echo "TESSIVAL_XVFB_PID=$xvfb_pid"
    } >"$envfile"
    ;;
stop)
    [ -f "$envfile" ] || exit 0
    # shellcheck disable=SC1090
    source "$envfile"
    wineserver -k 2>/dev/null || true
    [ -z "${TESSIVAL_XVFB_PID:-}" ] || kill "$TESSIVAL_XVFB_PID" 2>/dev/null || true
    rm -f "$envfile"
    ;;
*)
    echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
