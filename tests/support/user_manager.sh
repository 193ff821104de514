# A private systemd user manager for a test session, on the session's own D-Bus bus, as a
# desktop session has one: programs ask it for transient scopes (systemd-run --user --scope,
# StartTransientUnit) and the desktop portal reads application ids from the units it makes.
# Sourced by the session starters (with_mutter, with_kwin), inside their D-Bus session; safe
# under set -eu.
#   start_user_manager DIR   starts it (state in DIR); returns 1 where it cannot run
#   stop_user_manager        ends it and removes its control groups
# It needs root: systemd runs as a user manager only on a system booted with it, which it
# tells by /run/systemd/system, so it gets a mount namespace of its own where that folder
# exists; and its units need a control group tree of their own (cgroup v2), made for it
# beside the machine's. Nothing else of the machine sees either.

user_manager_pid=
user_manager_cgroup=

# The mount point of the cgroup v2 hierarchy: the whole tree, or its unified part.
cgroup_v2_root() {
    local m
    for m in /sys/fs/cgroup /sys/fs/cgroup/unified; do
        if [ "$(stat -f -c %T "$m" 2>/dev/null)" = cgroup2fs ]; then
            echo "$m"
            return 0
        fi
    done
    return 1
}

start_user_manager() {
    local dir=$1 root i
    [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && [ -x /lib/systemd/systemd ] \
        || return 1
    root=$(cgroup_v2_root) || return 1
    user_manager_cgroup=$root/glimmertap-test-$$.slice
    mkdir -p "$user_manager_cgroup/user@0.service" "$dir/units" || return 1
    # It starts nothing of the machine's user units. It talks on the API bus only once it
    # believes the bus its own (dbus.socket and dbus.service running): stand-ins that serve
    # nothing tell it so, and it uses the session's bus from DBUS_SESSION_BUS_ADDRESS.
    printf '[Unit]\nWants=dbus.socket dbus.service\n' >"$dir/units/glimmertap-test.target"
    printf '[Socket]\nListenStream=%%t/glimmertap-unused-bus\n' >"$dir/units/dbus.socket"
    printf '[Service]\nExecStart=/bin/sleep infinity\n' >"$dir/units/dbus.service"
    SYSTEMD_UNIT_PATH="$dir/units:" unshare -m sh -c '
        mount -t tmpfs tmpfs /run/systemd && mkdir /run/systemd/system &&
        echo $$ >"$1/cgroup.procs" &&
        exec /lib/systemd/systemd --user --unit=glimmertap-test.target' \
        sh "$user_manager_cgroup/user@0.service" >"$dir/systemd.log" 2>&1 &
    user_manager_pid=$!
    local deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
        if gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
            -m org.freedesktop.DBus.NameHasOwner org.freedesktop.systemd1 2>/dev/null \
            | grep -q true; then
            return 0
        fi
        kill -0 "$user_manager_pid" 2>/dev/null || break
        sleep 0.05
    done
    stop_user_manager
    return 1
}

stop_user_manager() {
    local i
    if [ -n "$user_manager_pid" ]; then
        kill "$user_manager_pid" 2>/dev/null || true
        for i in $(seq 1 100); do
            kill -0 "$user_manager_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$user_manager_pid" 2>/dev/null || true
        wait "$user_manager_pid" 2>/dev/null || true
        user_manager_pid=
    fi
    if [ -n "$user_manager_cgroup" ] && [ -d "$user_manager_cgroup" ]; then
        # Its groups go once empty, the deepest first; a process still in one (a test's
        # program not yet ended) is moved out to the root first.
        local group pid
        for group in $(find "$user_manager_cgroup" -depth -type d); do
            for pid in $(cat "$group/cgroup.procs" 2>/dev/null); do
                echo "$pid" >"$(cgroup_v2_root)/cgroup.procs" 2>/dev/null || true
            done
            rmdir "$group" 2>/dev/null || true
        done
        user_manager_cgroup=
    fi
}
