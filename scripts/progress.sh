# shellcheck shell=bash
# Sourced by the set-up, the test command and the demo: runs a long step with its output in a log
# and says at least every PROGRESS_SECONDS (15) seconds that it is still going, so that no phase
# is silent for long.

progress_seconds=${TESSIVAL_PROGRESS_SECONDS:-15}

# progress_run PHASE LOG [--show] [--progress REGEX] -- COMMAND...
#   Runs COMMAND with its output in LOG and returns its status. Without --show it prints, every
#   progress_seconds, "PHASE: N s" and the last line of LOG (the last one that matches REGEX when
#   given); with --show it prints LOG's lines as they come, and the same line after
#   progress_seconds without one. The log is followed as a file, not read from a pipe: Wine's
#   background processes inherit the step's output and outlive it, and a pipe would stay open.
progress_run() {
    local phase=$1 log=$2 show="" pattern=""
    shift 2
    while [ $# -gt 0 ]; do
        case "$1" in
        --show) show=1 ;;
        --progress) pattern=$2; shift ;;
        --) shift; break ;;
        *) break ;;
        esac
        shift
    done
    : >"$log"
    "$@" >"$log" 2>&1 </dev/null &
    local pid=$! start=$SECONDS line="" last="" wait_for rc status=0
    local next=$((SECONDS + progress_seconds))
    while true; do
        wait_for=$((next - SECONDS))
        [ "$wait_for" -ge 1 ] || wait_for=1
        if IFS= read -r -t "$wait_for" line; then
            if [ -n "$show" ]; then
                printf '%s\n' "$line"
                next=$((SECONDS + progress_seconds))
            fi
            if [ -n "$line" ] && { [ -z "$pattern" ] || [[ $line =~ $pattern ]]; }; then last=$line; fi
            [ "$SECONDS" -ge "$next" ] || continue
        else
            rc=$?
            # Anything but a time-out is the end of the log: the command has ended.
            [ "$rc" -gt 128 ] || break
        fi
        last=${last#"${last%%[![:space:]]*}"}
        # The log is followed for up to a second after the command ends: no line for a step that is over.
        if kill -0 "$pid" 2>/dev/null; then
            printf '%s: %d s%s\n' "$phase" $((SECONDS - start)) "${last:+, ${last:0:110}}"
        fi
        next=$((SECONDS + progress_seconds))
    done < <(tail -n +1 -s 1 -f --pid="$pid" "$log" 2>/dev/null)
    wait "$pid" || status=$?
    return $status
}
