#!/usr/bin/env bash
# The manual pages: each renders without a warning, by groff and by man, and lists under
# OPTIONS exactly the long options its program's --help lists.
#
#   man_test.sh MAN_SOURCE_DIR PROGRAM...
set -euo pipefail

dir=$1
shift

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for program in "$@"; do
    name=$(basename "$program")
    page=$dir/$name.6
    [ -f "$page" ] || { fail "no manual page $page for $name"; continue; }
    before=$failures

    warnings=$(groff -ww -z -man "$page" 2>&1 >/dev/null) || fail "$name.6: groff failed"
    [ -z "$warnings" ] || fail "$name.6: groff warns:"$'\n'"$warnings"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
        fail "$name.6: man failed"
    [ -z "$warnings" ] || fail "$name.6: man warns:"$'\n'"$warnings"

    # The long options, one a line, sorted: from the help, and from the page's OPTIONS section
    # as rendered for a terminal without any emphasis.
    from_help=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
    from_page=$(LC_ALL=C groff -man -Tascii -P-cbou "$page" 2>/dev/null |
        sed -n '/^OPTIONS$/,/^[A-Z]/p' | grep -o -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$from_help" ] || fail "$name --help lists no options"
    [ "$from_help" = "$from_page" ] ||
        fail "$name: --help lists [$(echo $from_help)], the page's OPTIONS [$(echo $from_page)]"
    [ "$failures" -eq "$before" ] &&
        echo "ok: $name.6 renders without warnings; options: $(echo $from_page)"
done

[ "$failures" -eq 0 ] || exit 1
