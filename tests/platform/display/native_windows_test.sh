#!/bin/bash
# Top-level windows as desktop windows of their own, under a real window
# manager (openbox, started here inside xvfb-run): the demonstration
# program's window where the program put it, with its title; moved by the
# window manager, the program sees it moved (GetWindowRect) and its clicks
# land; dragged by its caption, the desktop window follows to the pixel, also
# when the program handles the press only after the pointer moved on; another
# program's window deactivates it (WM_NCACTIVATE and
# WM_ACTIVATE 0) and a click activates it again; its message box is a
# desktop window of its own, above it, and Alt+F4 closes it; the player's
# window is titled "MIDI Player" with its icon and its class, and Alt+F4
# ends it. F11 is left to a program without a window covering the screen. Then the logical pixels per inch against Xft.dpi and LogPixels.
#   native_windows_test.sh DEMO PLAYER OUTPUT_DIR
demo=$1
player=$2
out=$3
source "$(dirname "$0")/../../support/e2e.sh"
fresh_output

start_openbox

export ZYM_WINDIR=$out/windir XDG_RUNTIME_DIR=$out/run ZYM_SCREEN=sdl SDL_AUDIODRIVER=dummy \
    ZYM_DEBUG=1
launch demo_pid win "$out/demo.log" '^Yuledays platform$' "$demo"
eval "$(xdotool getwindowgeometry --shell "$win")" # X Y WIDTH HEIGHT
[ "$X,$Y,$WIDTH,$HEIGHT" = "60,40,480,260" ] ||
    fail "the window is ${WIDTH}x${HEIGHT} at $X,$Y, not 480x260 at 60,40 where the program put it"
wait_for 10 "the window was never activated" "grep -q 'win16demo: WM_ACTIVATE 1' '$out/demo.log'"

# Moved by the window manager: the program's window follows.
xdotool windowmove "$win" 300 200
wait_for 10 "the program did not see its window moved to 300, 200" \
    "grep -q 'win16demo: window at 300, 200' '$out/demo.log'"
xdotool mousemove --window "$win" 100 80 click 1
# The client area starts 1 frame pixel and a 20-pixel caption in (see
# sdl_screen_test.sh): the click is client (99, 60).
wait_for 10 "the click after the move did not land at client (99, 60)" \
    "grep -q 'win16demo: click 1 at 99, 60' '$out/demo.log'"

# Dragged by its own caption: the desktop window goes where the program's
# goes, to the pixel.
xdotool mousemove 400 210 mousedown 1
for step in 1 2 3 4 5 6; do
    xdotool mousemove $((400 + step * 20)) $((210 + step * 10))
    sleep 0.05
done
xdotool mouseup 1
wait_for 10 "the caption's drag did not move the window to 420, 260" \
    "grep -q 'win16demo: window at 420, 260' '$out/demo.log'"
wait_for 10 "the desktop window did not follow the drag to 420, 260" \
    "xwininfo -id $win | grep -q 'Absolute upper-left X:  420' && xwininfo -id $win | grep -q 'Absolute upper-left Y:  260'"
# The program busy while the drag starts: it handles the press after the
# pointer has gone on into the client area, and still takes it where it was
# made, in the caption.
kill -STOP "$demo_pid"
xdotool mousemove 520 270 mousedown 1 mousemove 540 300
kill -CONT "$demo_pid"
wait_for 10 "the press in the caption, handled after the pointer moved on, did not start a drag" \
    "grep -q 'win16demo: window at 440, 290' '$out/demo.log'"
xdotool mousemove 560 310 mouseup 1 mousemove 520 270
wait_for 10 "the drag begun while the program was busy did not move the window to 460, 300" \
    "grep -q 'win16demo: window at 460, 300' '$out/demo.log'"
xdotool windowmove "$win" 300 200
wait_for 10 "the program did not see its window moved back to 300, 200" \
    "[ \$(grep -c 'win16demo: window at 300, 200' '$out/demo.log') -ge 2 ]"

# Another program's window takes the focus: ours is deactivated.
: >"$out/demo-activation.log"
launch player_pid pwin "$out/player.log" '^MIDI Player$' "$player"
wait_for 10 "the player's window never took the focus" "[ \"\$(xdotool getwindowfocus)\" = '$pwin' ]"
wait_for 10 "the demo was not deactivated (WM_NCACTIVATE 0, WM_ACTIVATE 0)" \
    "grep -A1 'win16demo: WM_NCACTIVATE 0' '$out/demo.log' | grep -q 'win16demo: WM_ACTIVATE 0'"
lines=$(wc -l <"$out/demo.log")
xdotool mousemove --window "$win" 200 150 click 1
wait_for 10 "a click did not activate the demo again" \
    "tail -n +$((lines + 1)) '$out/demo.log' | grep -q 'win16demo: WM_ACTIVATE [12]'"
wait_for 10 "the click that activated the demo did not reach it" \
    "grep -q 'win16demo: click 2 at' '$out/demo.log'"

# F11 belongs to the program when no window covers the screen: nothing
# goes full screen and WIN.INI is left alone.
xdotool key F11
sleep 0.5
grep -qs FullScreen "$out/windir/WIN.INI" && fail "F11 in a program without a full-screen window wrote $(cat "$out/windir/WIN.INI")"
xwininfo -id "$win" | grep -q 'Width: 480' || fail "F11 changed the demo's window: $(xwininfo -id "$win" | grep -E 'Width|Height')"

# Its message box: a desktop window of its own, above it, that Alt+F4 closes.
xdotool key --window "$win" m
box=$(timeout 20 xdotool search --sync --name '^Demo message$' | head -1)
[ -n "$box" ] || fail "no desktop window titled 'Demo message'"
xprop -id "$box" WM_TRANSIENT_FOR | grep -q "$(printf '0x%x' "$win")" ||
    fail "the message box is not kept above the demo's window: $(xprop -id "$box" WM_TRANSIENT_FOR)"
stack=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | cut -d'#' -f2)
below=$(echo "$stack" | tr ' ' '\n' | grep -n "^$(printf '0x%x' "$win")$" | cut -d: -f1)
above=$(echo "$stack" | tr ' ' '\n' | grep -n "^$(printf '0x%x' "$box")$" | cut -d: -f1)
[ -n "$below" ] && [ -n "$above" ] && [ "$above" -gt "$below" ] ||
    fail "the message box is not stacked above the window (stacking: $stack)"
wait_for 10 "the message box never took the focus" "[ \"\$(xdotool getwindowfocus)\" = '$box' ]"
xdotool key alt+F4
wait_for 10 "Alt+F4 did not close the message box" "grep -q 'win16demo: message box answered' '$out/demo.log'"
wait_for 10 "the message box's window stayed" "! xdotool search --name '^Demo message$' >/dev/null"

# The player on the desktop: its class, its icon, and Alt+F4 ends it.
xprop -id "$pwin" WM_CLASS | grep -q '"zymplay"' || fail "the player's class: $(xprop -id "$pwin" WM_CLASS)"
xprop -id "$pwin" _NET_WM_ICON | grep -q 'Icon (32 x 32)' ||
    fail "the player's window has no 32x32 icon: $(xprop -id "$pwin" _NET_WM_ICON | head -c 200)"
xdotool windowactivate --sync "$pwin"
# Its menu bar by keys: Alt+F drops File, I chooses Song Information, whose
# box is a desktop window of its own above the player; Enter closes it.
xdotool key alt+f
sleep 0.5
xdotool key i
timeout 10 xdotool search --sync --name '^Song Information$' >/dev/null ||
    fail "Alt+F, I did not open Song Information from the player's menu bar"
info=$(xdotool search --name '^Song Information$' | head -1)
xprop -id "$info" WM_TRANSIENT_FOR | grep -q "$(printf '0x%x' "$pwin")" ||
    fail "Song Information is not a window above the player: $(xprop -id "$info" WM_TRANSIENT_FOR)"
xdotool key Return
wait_for 10 "Song Information stayed" "! xdotool search --name '^Song Information$' >/dev/null"
xdotool windowactivate --sync "$pwin"
xdotool key alt+F4
wait_for 20 "Alt+F4 did not end the player" "! kill -0 $player_pid 2>/dev/null"
wait "$player_pid"
status=$?
[ "$status" = 0 ] || fail "the player's exit status after Alt+F4: $status"

kill -TERM "$demo_pid"
wait_for 20 "SIGTERM did not end the demo" "! kill -0 $demo_pid 2>/dev/null"

# The logical pixels per inch: the desktop's scale (Xft.dpi; without it
# SDL's display DPI, 96 on this Xvfb), unless WIN.INI sets LogPixels.
while read -r xft logpixels expected; do
    if [ "$xft" = - ]; then xrdb -remove; else echo "Xft.dpi: $xft" | xrdb -merge; fi
    if [ "$logpixels" = - ]; then : >"$out/windir/WIN.INI"; else
        printf '[Desktop]\nLogPixels=%s\n' "$logpixels" >"$out/windir/WIN.INI"; fi
    ZYM_DEBUG=display timeout 3 "$demo" >"$out/dpi.log" 2>&1
    grep -q "^screen: sdl .* at $expected dpi" "$out/dpi.log" ||
        fail "Xft.dpi $xft, LogPixels $logpixels: not $expected dpi: $(head -1 "$out/dpi.log")"
done <<'EOF'
- - 96
120 - 120
144 - 120
100 - 96
120 96 96
96 120 120
EOF
xrdb -remove
echo "PASS: native windows placed, moved by the window manager, activated and deactivated; message box above, closed by Alt+F4; player titled, with class and icon, its menu bar opening a box above it, ended by Alt+F4; dpi from Xft.dpi and LogPixels"
