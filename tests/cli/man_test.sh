#!/usr/bin/env bash
# The manual pages: each renders without a warning, by groff and by man, and lists under
# OPTIONS exactly the long options its program's --help lists; a program whose help lists
# commands has them, with their arguments, under the page's Commands.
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

    # The commands, one a line with their arguments: from the help's Commands section, where
    # each starts two columns in and its description follows two spaces or more later, and
    # from the page's Commands subsection, where each is a tag seven columns in.
    commands=$("$program" --help | sed -n '/^Commands:$/,/^[^ ]/p' |
        { grep -E '^  [a-z]' || true; } | sed -E 's/^  //; s/  +.*//' | sort)
    if [ -n "$commands" ]; then
        page_commands=$(LC_ALL=C groff -man -Tascii -P-cbou "$page" 2>/dev/null |
            sed -n '/^   Commands$/,/^   [A-Z]/p' | { grep -E '^       [a-z]' || true; } |
            sed -E 's/^ +//; s/  +.*//' | sort)
        [ "$commands" = "$page_commands" ] ||
            fail "$name: --help lists the commands"$'\n'"$commands"$'\n'"and the page's"$'\n'"$page_commands"
    fi
    summary="options: $(echo $from_page)"
    [ -z "$commands" ] || summary+="; commands: $(echo "$commands" | cut -d' ' -f1 | xargs)"
    [ "$failures" -eq "$before" ] && echo "ok: $name.6 renders without warnings; $summary"
done

[ "$failures" -eq 0 ] || exit 1
