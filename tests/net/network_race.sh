#!/bin/bash
# Network races end to end on 127.0.0.1: rutvale-server, the game (under
# the test's X server, the pilot riding for the player) and headless
# rutvale-sim clients.
#
#   network_race.sh MODE SERVER SIM GAME OUTPUT_DIR
#
# MODE race: three clients race 2 laps while hostile datagrams hit the
#            server; every client sees the others move and all three are
#            in every client's final results.
# MODE lossy: the same through --fake-lag 150 --fake-loss 10, with a
#            fourth client killed mid-race: the server drops it and the
#            race goes on to its results.
# MODE ipv6: a headless client races a lap against the server over the
#            IPv6 loopback ("[::1]:port") to the final results.
# MODE records: the pilot sets a lap record on the server (ridden again by
#            the server from the pilot's ride before it counts); a second client
#            is sent the table and downloads the record lap and its ride (which
#            verifies here too); the lap then rides as the ghost of a time
#            trial.
# MODE travel: a client with a fresh home joins a server racing a track
#            rutvale-trackgen just made, makes it from its seed and races
#            a lap on it; then joins a server racing an edited track,
#            downloads it and races a lap on it.
# MODE password: a wrong password is refused with the client's message; the
#            right one joins.
set -u
mode=$1 server=$2 sim=$3 game=$4 out=$5
rm -rf "$out"
mkdir -p "$out/home"
cd "$out"
export XDG_DATA_HOME="$out/home"
export XDG_CONFIG_HOME="$out/home"
# The server and every client run on a clock faster than real time
# (RUTVALE_CLOCK_RATE): the races and their timings are the same in their
# own time and take a fraction of it. Headless clients keep up at four
# times. The races with the game in them run in real time: drawing under
# the software GL driver beside the other tests, the game falls behind a
# faster clock, and a rider silent for a second is left out of the results.
case $mode in
race | lossy) default_rate=1 ;;
*) default_rate=4 ;;
esac
export RUTVALE_CLOCK_RATE=${RUTVALE_CLOCK_RATE:-$default_rate}

port=$((20000 + ($$ % 20000)))
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    for f in server.log client*.log game.log home/Rutvale/lastlog.txt; do
        [ -f "$f" ] && { echo "---- $f"; tail -40 "$f"; }
    done
    exit 1
}

start_server() {
    "$server" --port "$port" "$@" > server.log 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q "listening on UDP port" server.log && return
        sleep 0.1
    done
    fail "the server did not start"
}

# Every kind of bad datagram, from an address that is no client: too short,
# unknown kinds, oversized, a state and a leave for slot 0 with a wrong key,
# a reliable message with a huge count, an ack for another slot.
hostile() {
    local target=/dev/udp/127.0.0.1/$port
    for _ in $(seq 20); do
        printf '\x0b\x00\x00' > "$target"
        printf '\xc8hello' > "$target"
        printf '\x63' > "$target"
        head -c 3000 /dev/zero | tr '\0' '\021' > "$target"
        { printf '\x0b\x00\x00\x00\x00\x01\x02\x03\x04'; head -c 51 /dev/urandom; } > "$target"
        printf '\x0f\x00\x00\x00\x00\x01\x02\x03\x04' > "$target"
        printf '\x11\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x15\x01\x00\x00\x00\xff\xff\xff\x7f' > "$target"
        printf '\x12\x01\x00\x00\x00\x01\x00\x00\x00' > "$target"
        sleep 0.2
    done
}

case $mode in
race | lossy)
    fake=()
    [ "$mode" = lossy ] && fake=(--fake-lag 150 --fake-loss 10)
    start_server --tracks quarry --laps 2 --gate-delay 16 --results-time 30 --timeout 12
    "$game" --connect "127.0.0.1:$port" --autopilot --width 240 --height 180 --lock-fps 4 --nosound \
        "${fake[@]}" > game.log 2>&1 &
    game_pid=$!
    pids+=($game_pid)
    "$sim" --connect "127.0.0.1:$port" --name Alpha --number 11 --seconds 300 "${fake[@]}" > client1.log 2>&1 &
    c1=$!
    pids+=($c1)
    "$sim" --connect "127.0.0.1:$port" --name Bravo --number 22 --seconds 300 "${fake[@]}" > client2.log 2>&1 &
    c2=$!
    pids+=($c2)
    if [ "$mode" = lossy ]; then
        "$sim" --connect "127.0.0.1:$port" --name Victim --number 33 --seconds 300 "${fake[@]}" > client3.log 2>&1 &
        victim=$!
        pids+=($victim)
    fi
    # Into the race: the gate drops 16 s (of the clock) after the first arrival,
    # time enough for the game to load (it joins within a few seconds).
    for _ in $(seq 300); do
        grep -q "the gate drops" server.log && break
        sleep 0.1
    done
    grep -q "the gate drops" server.log || fail "the race never started"
    if [ "$mode" = race ]; then
        hostile
        grep -q "dropped from" server.log || fail "the hostile datagrams were not noticed"
    else
        sleep $((20 / RUTVALE_CLOCK_RATE))
        kill -9 "$victim"
        for _ in $(seq 150); do
            grep -q "left (timed out)" server.log && break
            sleep 0.1
        done
        grep -q "left (timed out)" server.log || fail "the killed client was not dropped"
    fi
    kill -0 $c1 $c2 $game_pid 2>/dev/null || fail "a client stopped during the race"
    wait $c1 || fail "client 1 did not ride to the final results"
    wait $c2 || fail "client 2 did not ride to the final results"
    for log in client1.log client2.log; do
        # A rider held up (a fall at the start, say) may be lapped and
        # finish a lap down: every one of the three is in the results.
        [ "$(grep -c '^place [0-9]* slot [0-9]* laps [12] finished' $log)" -ge 3 ] || fail "$log: not all three finished"
        grep -q '^place [0-9]* slot [0-9]* laps 2 finished' $log || fail "$log: nobody rode the 2 laps"
        [ "$(grep -c 'seen moving in' $log)" -ge 2 ] || fail "$log: the other riders were not seen moving"
    done
    grep -q "Alpha" client2.log && grep -q "Bravo" client1.log || fail "the riders' names did not arrive"
    # The game writes its results when they are final.
    for _ in $(seq 300); do
        [ -f home/Rutvale/results.txt ] && break
        sleep 0.1
    done
    [ -f home/Rutvale/results.txt ] || fail "the game wrote no results"
    for number in 11 22 999; do
        grep -q "^ *$number |" home/Rutvale/results.txt || fail "rider $number missing in the game's results"
    done
    kill -TERM "$game_pid"
    wait "$game_pid" || fail "the game did not shut down cleanly"
    grep -q "slot 0 finished\|slot 1 finished" server.log || fail "the server saw nobody finish"
    server_pid=${pids[0]}
    kill -TERM "$server_pid"
    wait "$server_pid" || fail "the server did not stop cleanly on SIGTERM"
    grep -q "stopping" server.log || fail "the server did not log its stop"
    ;;
ipv6)
    python3 -c 'import socket; socket.socket(socket.AF_INET6, socket.SOCK_DGRAM).bind(("::1", 0))' 2> /dev/null ||
        { echo "skipped: this machine has no IPv6 loopback"; exit 0; }
    start_server --tracks quarry --laps 1 --gate-delay 8 --results-time 30
    "$sim" --connect "[::1]:$port" --name Sixer --number 66 --seconds 200 > client1.log 2>&1 ||
        fail "the IPv6 client did not ride to the final results"
    grep -q '^place 1 slot [0-9]* laps 1 finished' client1.log || fail "the IPv6 client did not finish its lap"
    grep -q "hello from \\[::1\\]" server.log || fail "the server did not see an IPv6 client"
    ;;
records)
    start_server --tracks quarry --laps 2 --gate-delay 8 --results-time 60
    "$sim" --connect "127.0.0.1:$port" --name Pilot --number 11 --seconds 300 > client1.log 2>&1 ||
        fail "the pilot did not ride to the final results"
    # The server rides the lap again from the pilot's ride before it
    # counts, on a thread of its own: it may end after the pilot left.
    for _ in $(seq 60); do
        grep -q "(Pilot): lap record 1 on quarry" server.log && break
        sleep 0.5
    done
    grep -q "(Pilot): lap record 1 on quarry" server.log || fail "the server kept no lap record"
    grep -q "(Pilot): riding a lap of .* again" server.log || fail "the server did not ride the lap again"
    [ -s home/Rutvale/server-records/quarry.rvdemo ] || fail "the server kept no record lap"
    "$sim" --connect "127.0.0.1:$port" --name Second --number 22 --fetch-record --seconds 60 > client2.log 2>&1 ||
        fail "the record lap was not downloaded"
    grep -q "^lap record 1 on quarry: .*Pilot" client2.log || fail "the second client was not sent the table"
    cmp home/Rutvale/quarry/serverlap.rvdemo home/Rutvale/server-records/quarry.rvdemo ||
        fail "the lap downloaded is not the server's"
    # The ride the server checked the record from came with it, and rides
    # again here too.
    cmp home/Rutvale/quarry/serverride.rvdemo home/Rutvale/server-records/quarry.ride.rvdemo ||
        fail "the record's ride downloaded is not the server's"
    "$sim" --verify home/Rutvale/quarry/serverride.rvdemo > verify.log 2>&1 || fail "the record's ride did not verify"
    grep -q "^verified" verify.log || fail "the record's ride did not verify"
    "$sim" --track quarry --trial-ghost @quarry/serverlap.rvdemo --seconds 150 > client3.log 2>&1 ||
        fail "the time trial did not run"
    ticks=$(sed -n 's/.*the ghost rode \([0-9]*\) ticks.*/\1/p' client3.log)
    [ "${ticks:-0}" -gt 5000 ] || fail "the server's record lap did not ride as the time trial's ghost"
    ;;
travel)
    trackgen="$(dirname "$sim")/rutvale-trackgen"
    export XDG_DATA_HOME="$out/server-home"
    "$trackgen" --seed 7 --style quarry --name "Travel Seven" --design 0 > trackgen.log 2>&1 ||
        fail "the generated track was not made"
    "$trackgen" --seed 8 --style quarry --name "Edited Eight" --design 0 >> trackgen.log 2>&1 ||
        fail "the track to edit was not made"
    # Edited by hand: no longer the generator's, and a statue gone.
    edited="$out/server-home/Rutvale/edited-eight"
    rm "$edited/trackgen.txt"
    sed -i '1d' "$edited/statues"
    start_server --tracks travel-seven,edited-eight --laps 1 --gate-delay 40 --results-time 3
    export XDG_DATA_HOME="$out/client-home"
    "$sim" --connect "127.0.0.1:$port" --name Fresh --number 12 --seconds 400 > client1.log 2>&1 ||
        fail "the client did not ride the generated track to the final results"
    grep -q "Track 'travel-seven' made" client1.log || fail "the client did not make the generated track"
    grep -q '^place 1 slot [0-9]* laps 1 finished' client1.log || fail "the client did not finish its lap"
    [ -f client-home/Rutvale/travel-seven/trackgen.txt ] || fail "the made track is not in the client's home"
    "$sim" --connect "127.0.0.1:$port" --name Fresh --number 12 --seconds 400 > client2.log 2>&1 ||
        fail "the client did not ride the edited track to the final results"
    grep -q "Track 'edited-eight' downloaded" client2.log || fail "the edited track was not downloaded"
    grep -q '^place 1 slot [0-9]* laps 1 finished' client2.log || fail "the client did not finish its lap"
    [ -d client-home/Rutvale/downloads/edited-eight ] || fail "the download is not in the downloads folder"
    [ -d client-home/Rutvale/edited-eight ] && fail "the download went among the player's own tracks"
    ;;
password)
    start_server --tracks quarry --password 'open sesame' --gate-delay 30
    "$sim" --connect "127.0.0.1:$port" --password not-the-one --seconds 10 > client1.log 2>&1
    [ $? -ne 0 ] || fail "a wrong password was let in"
    grep -q "message: Wrong password" client1.log || fail "no wrong-password message"
    grep -q "message: Disconnected" client1.log || fail "not disconnected"
    grep -q "refused: wrong password" server.log || fail "the server did not log the refusal"
    grep -q "open sesame\|not-the-one" server.log && fail "the password appeared in the server's log"
    "$sim" --connect "127.0.0.1:$port" --password 'open sesame' --seconds 4 > client2.log 2>&1
    grep -q "joins race" server.log || fail "the right password was refused"
    # The admin's commands on the server's standard input, acted on and
    # logged; the admin password nowhere in the log.
    printf 'laps 5\nbogus\n' | "$server" --port $((port + 1)) --tracks quarry --admin-password 'xyzzy' \
        > console.log 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q "Unknown command 'bogus'" console.log && break
        sleep 0.1
    done
    grep -q "admin console: laps 5" console.log || fail "the console's command was not taken"
    grep -q "Unknown command 'bogus'" console.log || fail "the console did not answer a wrong command"
    grep -q "xyzzy" console.log && fail "the admin password appeared in the server's log"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "passed: $mode"
