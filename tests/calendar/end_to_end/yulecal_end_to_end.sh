#!/bin/bash
# The installed calendar for real, under xvfb-run: installed into a folder
# of its own, started from its command in bin with the MIDI event log and
# the built-in synthesizer as its output sequence and SDL's dummy audio; the
# welcome dialog answered; then every item of the popup menu in turn, chosen
# by its keys, and after each a click on day 1 whose carol's first events
# must reach the event log in their order:
#   About (with its fanfare, then OK), the panic (its dialog seen on screen),
#   album play on (and off by the day's click), the Christmas colours on
#   (with the sequence dialog's toolbar pictures still drawn) and off, the
#   carol port moved to the synthesizer (the day's carol then not in the
#   log) and back, the output sequence dialog, help contents, search and how
#   to use help, and Exit, which writes the carol port to ZYMMIDI.INI.
#   yulecal_end_to_end.sh BUILD_DIR OUTPUT_DIR DAY1_CAROL_MFF
build=$1
out=$2
carol=$3
source "$(dirname "$0")/../../support/e2e.sh"
fresh_output
logs=("$out/log")

install_build "$build" yulecal

# The output sequence: "MIDI Event Log" (port id 1159, the sum of its
# characters) and "Yuledays Synthesizer" (2072).
printf '[Global]\nConfigOut=11592072\n' >"$out/windir/ZYMMIDI.INI"
export ZYM_WINDIR=$out/windir XDG_RUNTIME_DIR=$out/run ZYM_SCREEN=sdl SDL_AUDIODRIVER=dummy \
    ZYM_MIDI_LOG=$out/midi.log
launch pid win "$out/log" '^Yuledays$' "$program"
eval "$(xdotool getwindowgeometry --shell "$win")" # X Y WIDTH HEIGHT

# The popup menu, then the keys that choose an item in it.
menu() {
    xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT * 9 / 10)) click 3
    sleep 0.7
    for key in "$@"; do
        xdotool key --window "$win" "$key"
        sleep 0.3
    done
}
notes_since() { since "$1" | grep -c '^9. .. [^0]' || true; }

# Carol 10001's first channel messages, from its MFF events (8 bytes: the
# delta, the status, three data bytes; status 0 is a tempo, F0 system
# exclusive), as the event log writes them.
od -An -tu1 -v -w8 "$carol" | awk '
    NF == 8 && $5 != 0 && $5 < 240 {
        n = ($5 >= 192 && $5 < 224) ? 1 : 2
        line = sprintf("%02X %02X", $5, $6)
        if (n == 2) line = line sprintf(" %02X", $7)
        print line
        if (++count == 12) exit
    }' >"$out/expected.log"
[ -s "$out/expected.log" ] || fail "no events read from $carol"

# Day 1 (the first cell of the top row), after what the user did ($1): its
# verse box on the screen, its carol's first messages in order in the event
# log (or, with "silent", none of them), then the box closed again.
day1() {
    local after=$1 expect=${2:-plays} before
    before=$(lines)
    shot "$out/calm.png"
    xdotool mousemove --window "$win" $((WIDTH / 10)) $((HEIGHT / 10)) click 1
    timeout 20 sh -c "until import -window root '$out/verse.png' && \
        [ \"\$(compare -metric AE -crop 300x80+$((X + WIDTH / 2 - 150))+$((Y + HEIGHT / 2 - 40)) \
            '$out/calm.png' '$out/verse.png' null: 2>&1 | cut -d' ' -f1)\" -gt 2000 ]; \
        do sleep 0.3; done" || fail "after $after: no verse box after the click on day 1"
    sleep 2
    since "$before" >"$out/after-click.log"
    awk 'NR == FNR { want[++n] = $0; next } i < n && $0 == want[i + 1] { i++ }
         END { exit i == n ? 0 : 1 }' "$out/expected.log" "$out/after-click.log"
    local found=$?
    if [ "$expect" = silent ]; then
        [ "$found" != 0 ] || fail "after $after: day 1's carol reached the event log, not the synthesizer"
    else
        [ "$found" = 0 ] ||
            fail "after $after: carol 10001's first events are not in the event log in order (see $out/expected.log, $out/after-click.log)"
    fi
    xdotool key --window "$win" Return
    sleep 0.7
    echo "ok: $after, then day 1 $expect"
}

# The toolbar's keyboard picture (Local Control) as a row of its black and
# white keys; found on the screenshot when the sequence dialog's toolbar
# pictures are drawn in their own colours.
convert -size 16x1 xc:white -fill black \
    -draw 'point 0,0 point 2,0 point 4,0 point 7,0 point 9,0 point 11,0 point 14,0 point 15,0' \
    "$out/keys.png" || fail "cannot draw the keyboard row"
sequence_dialog() {
    local after=$1 name=$2
    menu s Down Return
    sleep 1
    shot "$out/$name.png"
    convert "$out/$name.png" -crop "${WIDTH}x$((HEIGHT / 2))+$X+$Y" +repage "$out/$name-top.png"
    [ "$(compare -metric AE -subimage-search "$out/$name-top.png" "$out/keys.png" null: 2>&1 |
        cut -d' ' -f1)" = 0 ] || fail "$after: the sequence dialog's toolbar shows no keyboard picture (see $out/$name.png)"
    xdotool key --window "$win" Escape
    sleep 1
}

# The welcome dialog: Enter takes the World English Bible.
timeout 20 sh -c "until [ -s '$out/midi.log' ]; do sleep 0.2; done" || fail "the start-up carol never reached the event log"
sleep 1
xdotool mousemove --window "$win" 400 300 key --window "$win" Return
sleep 1
day1 "the welcome dialog"

# Help, About Yuledays...: the fanfare plays while "Wait..." is shown, then OK.
before=$(lines)
shot "$out/calm.png"
menu h a
sleep 1
shot "$out/about.png"
[ "$(middle_changed "$out/calm.png" "$out/about.png")" -gt 2000 ] || fail "no About box"
sleep 5
[ "$(notes_since "$before")" -gt 10 ] || fail "no fanfare in the event log"
xdotool key --window "$win" Return
sleep 1
day1 "About with its fanfare"

# Mute / Panic Button: its dialog stays on the screen long enough to be seen.
before=$(lines)
shot "$out/calm.png"
menu m
seen middle_changed "$out/calm.png" "$out/panic" 2000 ||
    fail "the panic dialog was never on the screen (see $out/panic-*.png)"
since "$before" | grep -q '^B0 78 00$' || fail "no All Sound Off after the panic"
sleep 1
day1 "the panic"

# Play Album: a carol plays; the day's click ends album play.
before=$(lines)
menu p
sleep 3
[ "$(notes_since "$before")" -gt 0 ] || fail "album play sent no notes"
day1 "album play on"
before=$(lines)
sleep 3
day1 "album play off"

# Setup, Use Christmas Colors, on and off; with them on, the toolbar pictures
# of the sequence dialog keep their own colours.
menu s c
sleep 1
shot "$out/christmas.png"
sequence_dialog "with the Christmas colours" sequence-christmas
day1 "the Christmas colours on"
menu s c
sleep 1
day1 "the Christmas colours off"

# Setup, Select Output Port: the synthesizer, then the event log again.
menu s o Down Return
sleep 1
day1 "the carol port on the synthesizer" silent
menu s o Return
sleep 1
day1 "the carol port on the event log"

# Setup, Sequence MIDI Output Ports..., closed with Escape.
sequence_dialog "the sequence dialog" sequence
day1 "the output sequence dialog"

# Help: Contents, Search for Help on..., How to Use Help; each help window
# is closed with Alt+F4.
for item in c s h; do
    shot "$out/calm.png"
    menu h "$item"
    sleep 1
    shot "$out/help-$item.png"
    [ "$(compare -metric AE "$out/calm.png" "$out/help-$item.png" null: 2>&1 | cut -d' ' -f1)" -gt 5000 ] ||
        fail "help item $item showed nothing"
    xdotool key --window "$win" alt+F4
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "Alt+F4 on the help window ended the calendar"
    day1 "help item $item"
done

# Exit from the popup menu by its key.
menu x
timeout 20 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "Exit did not end the calendar"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
grep -q '^PortSeq=0' "$out/windir/ZYMMIDI.INI" || fail "no PortSeq in ZYMMIDI.INI: $(cat "$out/windir/ZYMMIDI.INI")"
echo "PASS: every item of the calendar's menu, and after each day 1's carol in the event log"
