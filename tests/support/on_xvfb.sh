#!/bin/sh
# Runs a command on an X server of its own: Xvfb chooses a free display
# number itself and reports it (-displayfd), so that tests started side by
# side never pick the same number, as `xvfb-run -a` can when two start at once.
# The display is used only once a client has connected to it; a server that
# cannot be reached (one just ending may still hold its sockets) is stopped
# and another started, up to three times. The server keeps running when its
# last client goes (-noreset): the probe below is a client, and a program
# connecting while the server resets after the probe has left can be refused.
# Usage: on_xvfb.sh WIDTHxHEIGHTxDEPTH command [argument...]
if [ $# -lt 2 ]; then
    echo "usage: on_xvfb.sh WIDTHxHEIGHTxDEPTH command [argument...]" >&2
    exit 2
fi
screen=$1
shift
dir=$(mktemp -d) || exit 1
server=
number=
for attempt in 1 2 3; do
    rm -f "$dir/display"
    mkfifo "$dir/display" || { rm -rf "$dir"; exit 1; }
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
    server=$!
    read -r number < "$dir/display"
    if [ -n "$number" ]; then
        tries=0
        while [ $tries -lt 50 ]; do
            if xdpyinfo -display ":$number" >/dev/null 2>&1; then
                break 2
            fi
            tries=$((tries + 1))
            sleep 0.1
        done
    fi
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    number=
done
if [ -z "$number" ]; then
    echo "on_xvfb.sh: no X server could be started and reached:" >&2
    cat "$dir/xvfb.log" >&2
    rm -rf "$dir"
    exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
