#!/bin/sh
# arena in a real window (under Xvfb): closing the window in the middle of an offline match is a
# normal end of the game: exit code 0 and the table printed, no "did not finish" error.
# usage: window_close_test.sh ARENA
set -u
arena=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# SDL turns SIGTERM into the same quit event as the window's close button.
xvfb-run -a sh -c '
    "$0" --offline --time 600 --data-dir "$1/data" >"$1/out" 2>"$1/err" &
    pid=$!
    tries=0
    until grep -q "the match is on" "$1/err"; do
        tries=$((tries + 1))
        if [ $tries -gt 600 ] || ! kill -0 $pid 2>/dev/null; then
            echo "the match never started"; kill $pid 2>/dev/null; exit 3
        fi
        sleep 0.1
    done
    kill -TERM $pid
    wait $pid
' "$arena" "$dir"
rc=$?
cat "$dir/err" | grep -v "purchased items"
cat "$dir/out"
[ $rc -eq 0 ] || { echo "FAIL: exit code $rc after the window was closed"; exit 1; }
grep -q "^rank" "$dir/out" || { echo "FAIL: no table printed"; exit 1; }
if grep -q "did not finish" "$dir/err"; then echo "FAIL: closing reported as a failure"; exit 1; fi
echo "ok"
