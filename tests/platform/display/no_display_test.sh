#!/bin/bash
# Without a display the SDL screen refuses with one clear line.
set -u
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY ZYM_WINDIR="$out" ZYM_SCREEN=sdl "$1" >"$out/stdout" 2>"$out/stderr"
status=$?
expected="no display: set DISPLAY, or ZYM_SCREEN=headless"
[ "$status" != 0 ] || { echo "FAIL: exit status 0 without a display"; exit 1; }
[ "$(cat "$out/stderr")" = "$expected" ] || { echo "FAIL: stderr was:"; cat "$out/stderr"; exit 1; }
echo "PASS"
