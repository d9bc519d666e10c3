# Helpers of the window tests, sourced by them. The caller defines fail() and keeps the
# program's process id in `pid`.

# Under the sanitizer build the leak checker reads one suppression file: the program's own
# entries are added to the project's, in a file in $PLUMWICK_TEST_FBDIR.
join_suppressions() {
    local here supp option
    here=$(dirname "${BASH_SOURCE[0]}")
    supp=$here/lsan.supp
    local options=() given=()
    IFS=: read -ra given <<<"${LSAN_OPTIONS:-}"
    for option in "${given[@]}"; do
        if [[ $option == suppressions=* ]]; then
            cat "${option#suppressions=}" "$here/lsan.supp" >"$PLUMWICK_TEST_FBDIR/lsan.supp"
            supp=$PLUMWICK_TEST_FBDIR/lsan.supp
        elif [ -n "$option" ]; then
            options+=("$option")
        fi
    done
    LSAN_OPTIONS=$(IFS=:; echo "suppressions=$supp${options[*]:+:${options[*]}}")
    export LSAN_OPTIONS
}

# Under the sanitizer build, the libraries to preload into program $1 so that the OpenGL
# driver SDL's renderer loads stays in memory to the end of the process: SDL unloads it when
# it quits, and what the driver's globals held then looks leaked to the leak checker, which
# cannot even name the unloaded code. Prints nothing for other builds.
gl_driver_preload() {
    local asan gl
    asan=$(ldd "$1" | awk '/libasan/ { print $3 }')
    gl=$(ldconfig -p | awk '/libGLX_mesa\.so\.0 \(libc6,x86-64\)/ { print $NF; exit }')
    [ -n "$asan" ] && [ -n "$gl" ] && [ -e "$(dirname "$gl")/dri/swrast_dri.so" ] || return 0
    echo "$asan $gl $(dirname "$gl")/dri/swrast_dri.so"
}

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
