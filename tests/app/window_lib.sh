# Helpers of the window tests, sourced by them. The caller defines fail() and keeps the
# program's process id in `pid`.

# Polls a condition (a shell command) every 0.1 s for up to $1 seconds.
wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

# Sets wx and wy to the screen position of the client area of window $1.
window_origin() {
    eval "$(xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ { gsub(/ /, "", $2); print "wx=" $2 }
        /Absolute upper-left Y/ { gsub(/ /, "", $2); print "wy=" $2 }')"
}

# Asks window $1 to close as a window manager does, waits up to 5 s for the program to end
# and sets `status` to its exit status; fails when it goes on.
close_and_wait() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/wm_close.py" "$1"
    wait_for 5 sh -c "! kill -0 $pid 2>/dev/null" || fail "the program goes on after a close"
    status=0
    wait "$pid" || status=$?
    pid=
}
