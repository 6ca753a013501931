# shellcheck shell=bash
# Helpers of the end-to-end test scripts, which source this file (bash) once
# they have set out, their output folder.
#
#   fresh_output [FOLDER...]   empties $out and makes in it windir (the
#                              programs' Windows folder), run (a private
#                              XDG_RUNTIME_DIR) and each FOLDER
#   fail MESSAGE...            reports a failure with the end of each log
#                              (the files of the array logs, else every
#                              $out/*.log), kills the processes of the array
#                              pids and exits 1
#   wait_for SECONDS WHAT COMMAND...
#                              waits until the shell command succeeds, or
#                              fails with WHAT
#   start_openbox              a window manager on the display, running
#   launch PID WINDOW LOG TITLE COMMAND...
#                              starts COMMAND in the background, its output
#                              in LOG, and sets the variables PID to it and
#                              WINDOW to its window whose title matches TITLE
#                              (a regular expression), or fails
#   install_build BUILD NAME   installs the build folder under $out/root and
#                              sets program to its command NAME
#   shot FILE                  a screenshot of the whole screen
#   changed A B                pixels that differ between two screenshots
#   middle_changed A B         the same in the middle of the window at X Y
#                              of WIDTH x HEIGHT, where boxes and dialogs open
#   seen MEASURE CALM PREFIX PIXELS
#                              three screenshots PREFIX-1.png to -3.png; true
#                              when one differs from CALM by more than PIXELS
#                              as MEASURE (changed, middle_changed) counts
#   lines, since LINE          the event log $out/midi.log: its length, and
#                              its lines after LINE without their times
set -u
pids=()

fresh_output() {
    rm -rf "$out" && mkdir -p "$out/windir" "$out/run" "${@/#/$out/}" || exit 1
    chmod 700 "$out/run"
}

fail() {
    echo "FAIL: $*"
    local f p files
    if [ -n "${logs+set}" ]; then files=("${logs[@]}"); else files=("$out"/*.log); fi
    for f in "${files[@]}"; do
        [ -f "$f" ] && sed "s|^|  $(basename "$f"): |" "$f" | tail -20
    done
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    exit 1
}

wait_for() {
    local seconds=$1 what=$2
    shift 2
    timeout "$seconds" sh -c "until $*; do sleep 0.1; done" || fail "$what"
}

start_openbox() {
    openbox --sm-disable >"$out/openbox.log" 2>&1 &
    pids+=("$!")
    wait_for 20 "openbox did not start" "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
}

launch() {
    local log=$3 title=$4 started found
    "${@:5}" >"$log" 2>&1 &
    started=$!
    pids+=("$started")
    found=$(timeout 20 xdotool search --sync --name "$title" | head -1)
    [ -n "$found" ] || fail "no window titled $title"
    printf -v "$1" %s "$started"
    printf -v "$2" %s "$found"
}

install_build() {
    DESTDIR=$out/root cmake --install "$1" --prefix /usr/local >"$out/install.log" 2>&1 ||
        fail "cmake --install failed"
    program=$out/root/usr/local/bin/$2
    [ -x "$program" ] || fail "no $program"
}

shot() { import -window root "$1" || fail "no screenshot $1"; }
changed() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
middle_changed() {
    compare -metric AE -crop "300x80+$((X + WIDTH / 2 - 150))+$((Y + HEIGHT / 2 - 40))" "$1" "$2" null: 2>&1 |
        cut -d' ' -f1
}
seen() {
    local i found=1
    for i in 1 2 3; do
        shot "$3-$i.png"
        [ "$("$1" "$2" "$3-$i.png")" -gt "$4" ] && found=0
    done
    return $found
}

lines() { wc -l <"$out/midi.log"; }
since() { tail -n +"$(($1 + 1))" "$out/midi.log" | cut -d' ' -f2-; }
