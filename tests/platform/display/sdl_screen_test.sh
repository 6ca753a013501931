#!/bin/bash
# Runs the platform's demonstration program on the SDL screen (under
# xvfb-run), clicks into its window with xdotool, checks that the click
# arrived where it was made and shows on a screenshot, then ends the session
# with SIGTERM.
#   sdl_screen_test.sh PROGRAM OUTPUT_DIR
set -u
program=$1
out=$2
rm -rf "$out" && mkdir -p "$out/windir"
# The whole screen in one window: the positions below are its pixels.
printf "[Desktop]\nSingleWindow=1\n" >"$out/windir/WIN.INI"
fail() { echo "FAIL: $*"; [ -f "$out/log" ] && sed 's/^/  log: /' "$out/log"; kill -9 "$pid" 2>/dev/null; exit 1; }

export ZYM_WINDIR=$out/windir ZYM_DEBUG=1 ZYM_SCREEN=sdl SDL_AUDIODRIVER=dummy
"$program" >"$out/log" 2>&1 &
pid=$!

win=$(timeout 20 xdotool search --sync --name '^Yuledays$' | head -1) || fail "no window titled Yuledays"
[ -n "$win" ] || fail "no window titled Yuledays"
eval "$(xdotool getwindowgeometry --shell "$win")" # X Y WIDTH HEIGHT
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || fail "window is ${WIDTH}x${HEIGHT}, not 800x600"

# The demo's window: client area from (61, 60) on the logical screen (frame
# 1 at (60, 40), the caption 20 high with its top line shared). A click at
# (200, 150) is client (139, 90).
shot=$out/screen.png
pixel() { convert "$shot" -format "%[pixel:p{$1,$2}]" info:; }
# The program's window is up once its caption shows (navy: it is active).
timeout 20 sh -c "until import -window root '$shot' && \
    [ \"\$(convert '$shot' -format '%[pixel:p{$((X + 100)),$((Y + 50))}]' info:)\" = 'srgb(0,0,128)' ]; \
    do sleep 0.2; done" || fail "no active captioned window on the screen (caption pixel $(pixel $((X + 100)) $((Y + 50))))"

xdotool mousemove --window "$win" 200 150 click 1
timeout 20 sh -c "until grep -q 'win16demo: click 1 at 139, 90' '$out/log'; do sleep 0.1; done" \
    || fail "the click did not reach the window at client (139, 90)"

# The demo marks the click with a red square.
timeout 20 sh -c "until import -window root '$shot' && \
    [ \"\$(convert '$shot' -format '%[pixel:p{$((X + 200)),$((Y + 150))}]' info:)\" = 'srgb(192,0,0)' ]; \
    do sleep 0.2; done" || fail "no red click mark at the click on the screenshot"

kill -TERM "$pid"
timeout 20 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "SIGTERM did not end the session"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
grep -q 'win16demo: session ends' "$out/log" || fail "no WM_ENDSESSION before the end"
echo "PASS: window, click at client (139, 90), screenshot $shot, SIGTERM ended the session"
