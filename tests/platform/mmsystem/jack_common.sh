# Shell helpers for the programs' JACK tests: a private JACK server (the
# dummy driver at 48000 Hz, 1024-frame periods: on a busy machine a client
# that misses its cycle loses that cycle's events, and short periods miss
# more often) and Debian's MIDI clients.
# Source it after setting $out (the test's output folder), then call
# begin_test.
#
# JACK keeps at most eight servers per user and only a server of the same
# name cleans up after one that was killed, so the server's name comes from
# the same small pool that the C++ tests use, each name held by a lock file.

rate=48000
period=1024
jackd_pid=
children=

fail() {
    echo "FAIL: $*"
    for f in "$out"/*.log; do
        [ -f "$f" ] && { echo "--- $f"; tail -n 15 "$f"; }
    done
    cleanup
    exit 1
}

cleanup() {
    for pid in $children $jackd_pid; do
        kill "$pid" 2>/dev/null
    done
    for pid in $children $jackd_pid; do
        wait "$pid" 2>/dev/null
    done
    children=
    jackd_pid=
    remove_leftovers
}

# A server that was killed leaves its socket and its clients' semaphores
# behind, under its name; a new server of that name would find them with
# stale counts.
remove_leftovers() {
    [ -n "${JACK_DEFAULT_SERVER:-}" ] && find /dev/shm -maxdepth 1 -name "*_${JACK_DEFAULT_SERVER}_*" -delete 2>/dev/null
    true
}

# A fresh output folder (a Windows directory and a private runtime
# directory in it), and a server of the test's own until the script ends.
begin_test() {
    rm -rf "$out" && mkdir -p "$out/windir" "$out/run" && chmod 700 "$out/run"
    trap cleanup EXIT
    take_server_name
    start_server
}

take_server_name() {
    while :; do
        for slot in 0 1 2 3; do
            exec 9>"/tmp/zymtest-jack-$slot.lock"
            if flock -n 9; then
                export JACK_DEFAULT_SERVER="zymtest-$slot"
                return
            fi
            exec 9>&-
        done
        sleep 0.05
    done
}

start_server() {
    remove_leftovers
    # A client timeout of 5 s: on a loaded machine a client's activation can
    # take longer than the default half second.
    jackd -n "$JACK_DEFAULT_SERVER" -t 5000 -d dummy -r $rate -p $period >>"$out/jackd.log" 2>&1 &
    jackd_pid=$!
    timeout 30 sh -c 'until jack_lsp >/dev/null 2>&1; do sleep 0.05; done' ||
        fail "the JACK server $JACK_DEFAULT_SERVER did not start"
}

# start_dump FILE: jack_midi_dump -a, whose lines begin with the frame.
start_dump() {
    jack_midi_dump -a >"$1" 2>&1 &
    dump_pid=$!
    children="$children $dump_pid"
    timeout 10 sh -c 'until jack_lsp midi-monitor:input | grep -q input; do sleep 0.05; done' ||
        fail "jack_midi_dump has no port"
}

stop_dump() {
    kill "$dump_pid" 2>/dev/null
    wait "$dump_pid" 2>/dev/null
    children=$(echo "$children" | sed "s/ $dump_pid//")
}

# The port id of a device name: the sum of its bytes, as "%04i" writes it.
port_id() {
    printf '%s' "$1" | od -An -tu1 -v | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%04d", s }'
}

# wait_lines FILE PATTERN COUNT [SECONDS]
wait_lines() {
    timeout "${4:-20}" sh -c "until [ \"\$(grep -c -- '$2' '$1' 2>/dev/null)\" -ge $3 ]; do sleep 0.1; done"
}

# write_smf FILE NOTES: format 0, 480 ticks a quarter, 120 a minute; a
# volume and a pan controller, then NOTES notes of an eighth note each (a
# quarter of a second), every fourth preceded by a modulation change.
write_smf() {
    file=$1
    notes=$2
    track=""
    add() { track="$track$1"; }
    add '\x00\xff\x51\x03\x07\xa1\x20'
    add '\x00\xb0\x07\x64\x00\xb0\x0a\x40'
    i=0
    while [ $i -lt "$notes" ]; do
        key=$((60 + i % 12))
        if [ $((i % 4)) -eq 0 ]; then
            add "\\x00\\xb0\\x01$(printf '\\x%02x' $((i * 3 % 128)))"
        fi
        add "\\x00\\x90$(printf '\\x%02x' $key)\\x64"
        # 240 ticks: the VLQ 0x81 0x70.
        add "\\x81\\x70\\x80$(printf '\\x%02x' $key)\\x40"
        i=$((i + 1))
    done
    add '\x00\xff\x2f\x00'
    length=$(printf "$track" | wc -c)
    {
        printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk'
        printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((length >> 24 & 255)) $((length >> 16 & 255)) \
            $((length >> 8 & 255)) $((length & 255)))"
        printf "$track"
    } >"$file"
}

# The channel messages of a dump (frame, then the bytes), without what the
# framework adds around a song: Local Control (122) and all notes off (123).
dump_messages() {
    awk -F': ' '/^ *[0-9]+: [0-9a-f][0-9a-f] / {
        split($2, b, " ")
        if (b[1] ~ /^b/ && (b[2] == "7a" || b[2] == "7b")) next
        msg = b[1] " " b[2]
        if (b[1] !~ /^[cd]/) msg = msg " " b[3]
        print $1 + 0, msg
    }' "$1"
}

# The same messages as the SMF written above holds them, each with its time
# in milliseconds.
expected_messages() {
    notes=$1
    echo "0 b0 07 64"
    echo "0 b0 0a 40"
    i=0
    while [ $i -lt "$notes" ]; do
        key=$(printf '%02x' $((60 + i % 12)))
        t=$((i * 250))
        [ $((i % 4)) -eq 0 ] && printf '%d b0 01 %02x\n' $t $((i * 3 % 128))
        echo "$t 90 $key 64"
        echo "$((t + 250)) 80 $key 40"
        i=$((i + 1))
    done
}
