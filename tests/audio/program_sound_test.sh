#!/bin/sh
# arena as a player runs it: in a window (under Xvfb) the menu music reaches the output (SDL's
# disk driver writes it to a file); where no output opens the game says so in one line and
# plays on; a headless run never tries to open one.
# usage: program_sound_test.sh ARENA
set -u
arena=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; cat "$dir/err"; exit 1; }

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/out.raw" \
    xvfb-run -a "$arena" --frames 900 --data-dir "$dir/data" >/dev/null 2>"$dir/err" ||
    fail "arena with the disk output exited with $?"
python3 - "$dir/out.raw" <<'PY' || fail "the menu music did not reach the output"
import struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
peak = max((abs(s) for s in samples), default=0)
print("disk output: %.2f s, peak %d" % (len(samples) / 2 / 44100, peak))
sys.exit(0 if peak > 300 else 1)
PY

SDL_AUDIODRIVER=no-such-driver xvfb-run -a "$arena" --frames 60 --data-dir "$dir/data" \
    >/dev/null 2>"$dir/err" || fail "arena without an output exited with $?"
[ "$(grep -c 'No sound output' "$dir/err")" -eq 1 ] || fail "expected one notice"

# Whatever the machine's own output does, the libraries under SDL print nothing of their own.
unset SDL_AUDIODRIVER
xvfb-run -a "$arena" --frames 60 --data-dir "$dir/data" >/dev/null 2>"$dir/err" ||
    fail "arena on the default output exited with $?"
if grep -q "ALSA lib" "$dir/err"; then fail "the sound libraries printed their own lines"; fi

"$arena" --headless --frames 30 --data-dir "$dir/data" >/dev/null 2>"$dir/err" ||
    fail "headless arena exited with $?"
if grep -q "No sound output" "$dir/err"; then fail "a headless run tried to open an output"; fi
echo "ok"
