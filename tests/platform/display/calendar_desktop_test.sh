#!/bin/bash
# The calendar on a real desktop (openbox inside xvfb-run, any screen size):
# its window covers the whole display, full screen, showing its picture
# stretched over it; F11 puts it in a window of three quarters of the
# display with the picture scaled in, a day clicked there opens that day
# (its verse box and its carol), and F11 again makes it full screen; WIN.INI
# remembers each choice. SIGTERM then ends it within three seconds, with its
# settings written.
#   calendar_desktop_test.sh CALENDAR PICTURE_BMP OUTPUT_DIR
program=$1
picture=$2
out=$3
source "$(dirname "$0")/../../support/e2e.sh"
fresh_output
# How far a screenshot of a region is from the picture stretched to its
# size: both brought to 160x120 (averaging away where single pixels fall),
# normalised RMSE; the same picture is about 0.03 away, one misplaced by a
# sixth of a cell about 0.2.
distance() { # x y width height
    convert "$picture" -resize '160x120!' "$out/expected.png"
    convert "$out/shot.png" -crop "${3}x${4}+${1}+${2}" +repage -resize '160x120!' "$out/region.png"
    compare -metric RMSE "$out/expected.png" "$out/region.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}
looks_like_picture() { # what x y width height
    import -window root "$out/shot.png" || fail "no screenshot"
    d=$(distance "$2" "$3" "$4" "$5")
    awk -v d="$d" 'BEGIN { exit !(d < 0.06) }' || fail "$1: the screen is $d from the picture stretched to ${4}x${5} ($out/shot.png)"
    cp "$out/shot.png" "$out/$(echo "$1" | tr ' ' '-').png"
}

start_openbox
read -r SW SH < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

printf '[Global]\nConfigOut=1159\n' >"$out/windir/ZYMMIDI.INI"
export ZYM_WINDIR=$out/windir XDG_RUNTIME_DIR=$out/run ZYM_SCREEN=sdl SDL_AUDIODRIVER=dummy \
    ZYM_MIDI_LOG=$out/midi.log ZYM_DEBUG=display
launch pid win "$out/calendar.log" '^Yuledays$' "$program"
wait_for 20 "the start-up carol never reached the event log" "[ -s '$out/midi.log' ]"
wait_for 10 "the calendar's window does not cover the ${SW}x${SH} display" \
    "xdotool getwindowgeometry --shell $win | tr '\n' ' ' | grep -q 'X=0 Y=0 WIDTH=$SW HEIGHT=$SH'"
xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "not full screen: $(xprop -id "$win" _NET_WM_STATE)"
xprop -id "$win" WM_CLASS | grep -q '"yulecal"' || fail "the calendar's class: $(xprop -id "$win" WM_CLASS)"
grep -q "^StartupWMClass=yulecal$" "$(dirname "$0")/../../../calendar/resources/yuledays.desktop" ||
    fail "the desktop entry's StartupWMClass is not the calendar's class"

# The welcome dialog answered, the picture over the whole display.
sleep 1
xdotool key Return
wait_for 10 "the welcome dialog stayed" "[ \$(xdotool search --onlyvisible --name '^Yuledays$' | wc -l) = 1 ]"
sleep 1
looks_like_picture "full screen" 0 0 "$SW" "$SH"

# F11: a window of three quarters of the display, the picture scaled in.
xdotool key F11
ww=$((SW * 3 / 4)) wh=$((SH * 3 / 4))
wait_for 10 "F11 did not make a ${ww}x${wh} window" \
    "xdotool getwindowgeometry --shell $win | grep -q 'WIDTH=$ww' && xdotool getwindowgeometry --shell $win | grep -q 'HEIGHT=$wh'"
wait_for 10 "WIN.INI does not remember the window" "grep -q '^FullScreen=0' '$out/windir/WIN.INI'"
xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && fail "still full screen after F11"
sleep 1
# Where the window's pixels are (xwininfo: xdotool counts the frame in).
X=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ { print $4 }')
Y=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ { print $4 }')
WIDTH=$ww HEIGHT=$wh
looks_like_picture "windowed" "$X" "$Y" "$WIDTH" "$HEIGHT"

# Day 12 (the second cell of the third row) clicked in the window.
lines=$(wc -l <"$out/midi.log")
xdotool mousemove --window "$win" $((WIDTH * 3 / 10)) $((HEIGHT / 2)) click 1
timeout 10 xdotool search --sync --name '^December 12, 1995$' >/dev/null ||
    fail "a click on day 12 in the window did not open December 12"
wait_for 10 "no carol after the click on day 12" \
    "tail -n +$((lines + 1)) '$out/midi.log' | grep -q '^[0-9]* 9[0-9A-F] [0-9A-F][0-9A-F] [1-7]'"
xdotool key Return
wait_for 10 "the verse box stayed" "! xdotool search --name '^December 12, 1995$' >/dev/null"

# F11 again: full screen, remembered.
xdotool key F11
wait_for 10 "F11 did not make the calendar full screen again" \
    "xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN"
wait_for 10 "WIN.INI does not remember full screen" "grep -q '^FullScreen=1' '$out/windir/WIN.INI'"
sleep 1
looks_like_picture "full screen again" 0 0 "$SW" "$SH"

# The days by keys: the click left the frame on day 12; Up, Left, Down and
# Right bring it back there over days 7, 6 and 11, and Enter opens it.
lines=$(wc -l <"$out/midi.log")
xdotool key Up Left Down Right Return
timeout 10 xdotool search --sync --name '^December 12, 1995$' >/dev/null ||
    fail "the arrow keys and Enter did not open December 12"
wait_for 10 "no carol after Enter on day 12" \
    "tail -n +$((lines + 1)) '$out/midi.log' | grep -q '^[0-9]* 9[0-9A-F] [0-9A-F][0-9A-F] [1-7]'"
xdotool key Return
wait_for 10 "the verse box stayed" "! xdotool search --name '^December 12, 1995$' >/dev/null"

kill -TERM "$pid"
wait_for 3 "SIGTERM did not end the calendar within three seconds" "! kill -0 $pid 2>/dev/null"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
grep -q '^PortSeq=0' "$out/windir/ZYMMIDI.INI" || fail "no PortSeq in ZYMMIDI.INI"
echo "PASS: the calendar covers the ${SW}x${SH} display, F11 windows it (day 12 clicked there) and back, the arrow keys and Enter open day 12"
