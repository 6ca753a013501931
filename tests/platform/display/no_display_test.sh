#!/bin/bash
# Without a display the SDL screen says why on one line and the program goes
# on without a screen, instead of ending inside the library.
set -u
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY ZYM_WINDIR="$out" ZYM_SCREEN=sdl ZYM_DEBUG=display \
    timeout 3 "$1" >"$out/stdout" 2>"$out/stderr"
status=$?
[ "$status" = 124 ] || { echo "FAIL: exit status $status: the program did not go on"; cat "$out/stderr"; exit 1; }
expected="no display: set DISPLAY, or ZYM_SCREEN=headless; going on without a screen"
grep -qxF "$expected" "$out/stderr" || { echo "FAIL: stderr was:"; cat "$out/stderr"; exit 1; }
grep -q '^screen: headless 800x600' "$out/stderr" || { echo "FAIL: not on the headless screen:"; cat "$out/stderr"; exit 1; }
echo "PASS"
