#!/usr/bin/env bash
# The programs' command lines, run as built: for each option and each wrong argument, the exit
# status, the one stream written (the other stays empty), its first line and, for errors, the
# pointer to --help. plumwick runs with no display at all, so a row that exits 0 or 2 shows
# that the command line was read before anything tried to open a window.
#
#   programs_test.sh VERSION PLUMWICK_SIM [PLUMWICK]
set -euo pipefail

version=$1
sim=$2
plumwick=${3:-}

failures=0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# row STATUS STREAM FIRST_LINE PROGRAM [ARGS...]: STREAM is out, err or none (both empty).
row() {
    local want_status=$1 stream=$2 first=$3 program=$4
    shift 4
    local name status=0
    name=$(basename "$program")
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=/nonexistent \
        "$program" "$@" </dev/null >"$out" 2>"$err" || status=$?
    local what="$name $*" problem=""
    if [ "$status" -ne "$want_status" ]; then
        problem="exit status $status, expected $want_status"
    else
        case $stream in
            out) [ -s "$err" ] && problem="standard error not empty"
                 [ "$(head -n 1 "$out")" = "$first" ] || problem="first line of standard output" ;;
            err) [ -s "$out" ] && problem="standard output not empty"
                 [ "$(head -n 1 "$err")" = "$first" ] || problem="first line of standard error" ;;
            none) { [ -s "$out" ] || [ -s "$err" ]; } && problem="output where none was expected" ;;
        esac
        # A usage error is one line, then where to look; an error in a script is one line.
        local rest=
        [ "$want_status" -eq 2 ] && case $first in
            "$name: line "*) rest= ;;
            *) rest="Try '$name --help'." ;;
        esac
        if [ -z "$problem" ] && [ "$stream" = err ] && [ "$(tail -n +2 "$err")" != "$rest" ]; then
            problem="after the first line of standard error, expected [$rest]"
        fi
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: $what: $problem (wanted: $first)" >&2
        echo "  standard output:" >&2; sed 's/^/    /' "$out" >&2
        echo "  standard error:" >&2; sed 's/^/    /' "$err" >&2
        failures=$((failures + 1))
    else
        echo "ok: $what -> $want_status, $stream"
    fi
}

# What both programs share.
programs=("$sim" "Usage: plumwick-sim [OPTION]... [SCRIPT]")
[ -n "$plumwick" ] && programs+=("$plumwick" "Usage: plumwick [OPTION]...")
for ((i = 0; i < ${#programs[@]}; i += 2)); do
    p=${programs[i]}
    usage=${programs[i + 1]}
    n=$(basename "$p")
    row 0 out "$usage"                                       "$p" --help
    row 0 out "$usage"                                       "$p" --help --bogus
    row 2 err "$n: unrecognized option '--bogus'"            "$p" --bogus
    row 2 err "$n: unrecognized option '--bogus'"            "$p" --bogus --help
    row 2 err "$n: unrecognized option '--helpme=1'"         "$p" --helpme=1
    row 2 err "$n: invalid option -- 'x'"                    "$p" -x
    row 2 err "$n: invalid option -- 'h'"                    "$p" -h
    row 2 err "$n: option '--help' doesn't allow an argument" "$p" --help=yes
    row 2 err "$n: option '--version' doesn't allow an argument" "$p" --version=1
done

if [ -n "$plumwick" ]; then
    row 0 out "plumwick $version"                  "$plumwick" --version
    row 2 err "plumwick: extra operand 'foo'"      "$plumwick" foo
    row 2 err "plumwick: extra operand '-x'"       "$plumwick" -- -x
    row 2 err "plumwick: extra operand '-'"        "$plumwick" -
    row 2 err "plumwick: --record needs a file name, not an empty one" "$plumwick" --record ""
    row 2 err "plumwick: --replay needs a file name, not an empty one" "$plumwick" --replay=
    row 2 err "plumwick: option '--record' may be given only once" "$plumwick" --record a --record b
    row 2 err "plumwick: --volume takes a whole number from 0 to 100, not '101'" "$plumwick" --volume 101
    row 2 err "plumwick: --volume takes a whole number from 0 to 100, not '5x'" "$plumwick" --volume=5x
    row 2 err "plumwick: --volume takes a whole number from 0 to 100, not ''" "$plumwick" --volume=
    row 2 err "plumwick: option '--replay' may be given only once" "$plumwick" --replay=a --replay=b
    # A recording that cannot be opened is refused before the window, as a broken one is:
    # one line naming it, status 2.
    for option in --replay --ghost; do
        status=0
        "$plumwick" "$option" /nonexistent/game.sim </dev/null >"$out" 2>"$err" || status=$?
        want="plumwick: /nonexistent/game.sim: line 1: cannot read '/nonexistent/game.sim': No such file or directory"
        if [ "$status" -ne 2 ] || [ -s "$out" ] || [ "$(cat "$err")" != "$want" ]; then
            echo "FAIL: plumwick $option of a missing file: exit $status" >&2
            sed 's/^/    /' "$err" >&2
            failures=$((failures + 1))
        else
            echo "ok: plumwick $option of a missing file -> 2, one line"
        fi
    done
    # Without a display the game itself cannot start: what the rows above did, they did first.
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=/nonexistent \
        "$plumwick" </dev/null >"$out" 2>"$err" || status=$?
    if [ "$status" -ne 1 ] || ! grep -q "^plumwick: no display" "$err"; then
        echo "FAIL: plumwick without options and without a display: exit $status" >&2
        sed 's/^/    /' "$err" >&2
        failures=$((failures + 1))
    else
        echo "ok: plumwick -> 1 without a display"
    fi
fi

row 0 out "plumwick-sim (plumwick) $version"   "$sim" --version
row 2 err "plumwick-sim: extra operand 'b'"    "$sim" a b
row 2 err "plumwick-sim: extra operand '-'"    "$sim" - -
# An empty script (standard input here) holds nothing to play.
empty="plumwick-sim: line 1: the script is empty: it holds no command"
row 2 err "$empty"                             "$sim" -
row 2 err "$empty"                             "$sim" -- -
row 2 err "$empty"                             "$sim"
# After -- a script may be named like an option; this one does not exist.
row 2 err "plumwick-sim: line 1: cannot read '-x': No such file or directory" "$sim" -- -x

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
