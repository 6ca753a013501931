#!/bin/bash
# MIDI thru from a JACK sender, in the MIDI player as built, on the SDL
# screen under xvfb-run, driven by its keys with xdotool. jack_midiseq plays
# a loop; the output sequence is the event log, then jack_midi_dump; thru
# goes from "Seq:out" to the event log.
#   jack_thru_test.sh BUILD_DIR OUTPUT_DIR
# - the player's check of the thru input (it opens and closes the device)
#   finds the JACK port usable;
# - Ctrl+T: the loop comes out of the event log unchanged, message by
#   message;
# - Ctrl+L: Local Control on (127) goes to all 16 channels of both ports,
#   after the start's Local Control off (0);
# - Ctrl+T again: thru off, the port is closed and nothing more comes.
set -u
build=$1
out=$2
. "$(dirname "$0")/jack_common.sh"
begin_test

# C for 8000 frames at 0, D# for 8000 at 12000, in a loop of 24000 frames.
jack_midiseq Seq 24000 0 60 8000 12000 63 8000 >"$out/seq.log" 2>&1 &
children="$children $!"
timeout 10 sh -c 'until jack_lsp Seq:out | grep -q out; do sleep 0.05; done' || fail "no Seq:out"
start_dump "$out/dump.log"

log_id=$(port_id "MIDI Event Log")
printf '[Global]\nConfigOut=%s%s\nInThru=%s\nOutThru=%s\n' "$log_id" \
    "$(port_id midi-monitor:input)" "$(port_id Seq:out)" "$log_id" >"$out/windir/ZYMMIDI.INI"
# The whole screen in one window: the positions below are its pixels.
printf '[Desktop]\nSingleWindow=1\n' >"$out/windir/WIN.INI"
export ZYM_WINDIR=$out/windir XDG_RUNTIME_DIR=$out/run ZYM_SCREEN=sdl SDL_AUDIODRIVER=dummy \
    ZYM_MIDI_LOG=$out/midi.log ZYM_DEBUG=mmsystem
"$build/bin/zymplay" >"$out/player.log" 2>&1 &
player=$!
children="$children $player"
win=$(timeout 20 xdotool search --sync --name '^Yuledays$' | head -1)
[ -n "$win" ] || fail "no window of the player"
# Local Control off at the start, to every channel of both ports.
wait_lines "$out/midi.log" ' B[0-9A-F] 7A 00$' 16 || fail "no Local Control off in the event log"
wait_lines "$out/dump.log" ' 7a 00 control' 16 || fail "no Local Control off at the dump"
grep -q 'connected from "Seq:out"' "$out/player.log" ||
    fail "the thru check never opened the JACK input"
grep -q 'closed the port for "Seq:out"' "$out/player.log" ||
    fail "the thru check left the JACK input open"
import -window root "$out/player.png" 2>/dev/null

before=$(wc -l <"$out/midi.log")
xdotool mousemove --window "$win" 200 150 key --window "$win" ctrl+t
wait_lines "$out/midi.log" ' 80 3F 40$' 2 10 || fail "thru on: the loop did not reach the event log"
tail -n +"$((before + 1))" "$out/midi.log" | cut -d' ' -f2- | grep -v '7A' >"$out/thru.txt"
# From the first C on, the loop in order: C on, C off, D# on, D# off.
awk 'BEGIN { want[0] = "90 3C 40"; want[1] = "80 3C 40"; want[2] = "90 3F 40"; want[3] = "80 3F 40" }
     !started && $0 == want[0] { started = 1 }
     started { if ($0 != want[n % 4]) { print "message " n ": " $0; exit 1 } n++ }
     END { if (n < 4) { print "only " n " messages"; exit 1 } }' "$out/thru.txt" >"$out/thru-check.txt" ||
    fail "thru changed the loop: $(cat "$out/thru-check.txt")"

xdotool key --window "$win" ctrl+l
wait_lines "$out/midi.log" ' B[0-9A-F] 7A 7F$' 16 5 || fail "Local Control on did not reach the event log"
wait_lines "$out/dump.log" ' 7a 7f control' 16 5 || fail "Local Control on did not reach the dump"

xdotool key --window "$win" ctrl+t
timeout 5 sh -c "until [ \"\$(grep -c 'closed the port for \"Seq:out\"' '$out/player.log')\" -ge 2 ]; do sleep 0.1; done" ||
    fail "thru off did not close the JACK input"
sleep 0.3
notes=$(grep -c ' [89]0 3[CF] 40$' "$out/midi.log")
sleep 1.5
[ "$(grep -c ' [89]0 3[CF] 40$' "$out/midi.log")" = "$notes" ] || fail "notes still come after thru off"
echo "PASS: thru from Seq:out unchanged, Local Control off then on at both ports, thru off closes"
