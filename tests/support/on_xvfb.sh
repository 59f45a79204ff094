#!/bin/sh
# Runs a command on an X server of its own: Xvfb chooses a free display
# number itself and reports it (-displayfd), so that tests started side by
# side never pick the same number, as `xvfb-run -a` can when two start at once.
# Usage: on_xvfb.sh WIDTHxHEIGHTxDEPTH command [argument...]
if [ $# -lt 2 ]; then
    echo "usage: on_xvfb.sh WIDTHxHEIGHTxDEPTH command [argument...]" >&2
    exit 2
fi
screen=$1
shift
dir=$(mktemp -d) || exit 1
mkfifo "$dir/display" || { rm -rf "$dir"; exit 1; }
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
read -r number < "$dir/display"
if [ -z "$number" ]; then
    echo "on_xvfb.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    wait "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
