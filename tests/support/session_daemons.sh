# The daemons of a private test session (with_mutter, with_kwin), inside its D-Bus session:
# how they are waited for, reported when they do not come up, and ended with the session.
# Sourced after `logs` (the folder of the daemons' logs) and `session_name` are set; the
# starters add each daemon's pid to `pids`. Brings the user manager's functions along
# (user_manager.sh).

pids=()

# stop PID: ends a daemon, killing it when it has not left 3 s after SIGTERM (mutter 43 may
# spin for ever while it tears down).
stop() {
    local i
    kill "$1" 2>/dev/null || return 0
    for i in $(seq 1 60); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

source "$(dirname "${BASH_SOURCE[0]}")/user_manager.sh"

finish_session() {
    local status=$? i
    stop_user_manager
    # The last started ends first: the portal before the compositor, the compositor before
    # PipeWire.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        stop "${pids[i]}" 2>/dev/null
    done
    exit $status
}
trap finish_session EXIT

# fail NAME: a daemon did not come up; show every log and leave with 125.
fail() {
    echo "$session_name: $1 did not start" >&2
    local log
    for log in "$logs"/*.log; do
        echo "---- $(basename "$log")" >&2
        tail -n 40 "$log" >&2
    done
    exit 125
}

has_name() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# wait_for WHAT PID TEST...: polls TEST for up to 60 s (a busy machine's time) while PID lives.
wait_for() {
    local what=$1 pid=$2 deadline=$((SECONDS + 60))
    shift 2
    while [ $SECONDS -lt $deadline ]; do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || fail "$what"
        sleep 0.05
    done
    "$@" || fail "$what"
}
