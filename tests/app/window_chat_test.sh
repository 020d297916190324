#!/bin/sh
# arena in a real window (under Xvfb), chat typed on the keyboard: Return opens the field, the
# text is typed, Return sends it, and it comes back through the room as the player's own words,
# trimmed and with its markup as plain text.
# usage: window_chat_test.sh ARENA
set -u
arena=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    "$0" --offline --time 600 --bots 0 --log-level debug --data-dir "$1/data" >"$1/out" 2>"$1/err" &
    pid=$!
    tries=0
    until grep -q "the match is on" "$1/err"; do
        tries=$((tries + 1))
        if [ $tries -gt 600 ] || ! kill -0 $pid 2>/dev/null; then
            echo "the match never started"; kill $pid 2>/dev/null; exit 3
        fi
        sleep 0.1
    done
    # Keys go to the window under the pointer (no window manager).
    xdotool mousemove 640 500
    # A key typed before the field has opened is lost, so the player tries again, as a person would.
    for attempt in 1 2 3 4 5 6 7 8; do
        xdotool key Return; sleep 0.3
        xdotool type --delay 10 "  hello <b>there</b>  "; sleep 0.3
        xdotool key Return
        tries=0
        while [ $tries -lt 20 ] && ! grep -q "says \"hello <b>there</b>\"" "$1/err"; do
            tries=$((tries + 1)); sleep 0.1
        done
        grep -q "says \"hello <b>there</b>\"" "$1/err" && break
    done
    kill -TERM $pid
    wait $pid
' "$arena" "$dir"
rc=$?
grep "Chat:" "$dir/err"
[ $rc -eq 0 ] || { echo "FAIL: exit code $rc"; exit 1; }
grep -q "Chat: .* says \"hello <b>there</b>\"$" "$dir/err" || { echo "FAIL: the message never came back"; exit 1; }
echo "ok"
