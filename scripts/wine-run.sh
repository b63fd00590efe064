#!/usr/bin/env bash
# Runs one Windows program in the project's private Wine prefix and returns its exit code.
# WINEPREFIX names the prefix (the build tree sets it); it is created on first use.
set -uo pipefail

: "${WINEPREFIX:=$PWD/wineprefix}"
export WINEPREFIX
export LC_ALL=ja_JP.UTF-8          # ANSI code page 932
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# winemenubuilder writes menus, desktop files and MIME types into the home folder (at the boot,
# and for every association a test registers): never started, whatever overrides the caller set.
case ";$WINEDLLOVERRIDES;" in
*winemenubuilder*) ;;
*) WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" ;;
esac

if [ ! -f "$WINEPREFIX/.booted" ] || [ ! -f "$WINEPREFIX/.home-unlinked" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.booted" ]; then
            wineboot -i >/dev/null 2>&1
            wineserver -w
            touch "$WINEPREFIX/.booted"
        fi
        if [ ! -f "$WINEPREFIX/.home-unlinked" ]; then
            # The boot links the user's Desktop, Documents, Downloads, Music, Pictures and Videos
            # to $HOME (or its XDG folders): each becomes a folder of the prefix's own, so that no
            # program of the prefix writes into the home folder. The registry keeps the menu
            # builder off for programs started without this script.
            for link in "$WINEPREFIX"/drive_c/users/*/*; do
                if [ -L "$link" ]; then rm -f "$link" && mkdir "$link"; fi
            done
            # Not handed the lock: the wineserver it starts outlives it.
            wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null 2>&1 9>&-
            touch "$WINEPREFIX/.home-unlinked"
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
