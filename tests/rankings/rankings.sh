#!/bin/bash
# The world rankings end to end on 127.0.0.1: rutvale-rankings from a fresh
# home serves; the test pilot's ride from the gate, sent with
# rutvale-sim --submit, is ridden again and put on the board (JSON and the
# page); a lap with its controls changed over a second is refused with the
# reason; a bad signature, a network sending too many laps and another
# key's name are refused at once; a service killed outright keeps its
# board.
#
#   rankings.sh RANKINGS SIM OUTPUT_DIR
set -u
rankings=$1 sim=$2 out=$3
rm -rf "$out"
mkdir -p "$out/home"
cd "$out"
export XDG_DATA_HOME="$out/home" XDG_CONFIG_HOME="$out/home"
port=$((30000 + ($$ % 20000)))
url="http://127.0.0.1:$port"
pid=

fail() {
    echo "FAILED: $*"
    for f in service.log submit*.log; do
        [ -f "$f" ] && { echo "---- $f"; tail -20 "$f"; }
    done
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    exit 1
}

start_service() {
    "$rankings" --port "$port" --workers 2 >> service.log 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        curl -s -o /dev/null "$url/api/tracks" && return
        sleep 0.1
    done
    fail "the service did not start"
}

start_service
grep -q "listening on 0.0.0.0 port $port" service.log || fail "the service did not say where it listens"
[ -f home/Rutvale/rankings/rankings.sqlite ] || fail "the store is not in the home's rankings folder"

# The pilot's two laps from the gate on the quarry.
"$sim" --track quarry --riders 0 --pilot --laps 2 --seconds 200 --nolearn --record "$out/ride.rvdemo" > pilot.log 2>&1 ||
    fail "the pilot did not ride"
"$sim" --submit "$url" "$out/ride.rvdemo" --name "Jürgen Ωμέγα" > submit1.log 2>&1 || fail "the honest lap was not ranked"
grep -q "^ranked: 1:" submit1.log || fail "no lap time for the honest lap"
board=$(curl -s "$url/api/tracks")
echo "$board" | grep -q '"name":"Jürgen Ωμέγα"' || fail "the board does not hold the lap: $board"
digest=$(echo "$board" | sed -n 's/.*"track":"\([0-9a-f]\{40\}\)".*/\1/p')
curl -s "$url/tracks/$digest?class=250" | grep -q "<td>Jürgen Ωμέγα</td>" || fail "the board's page does not show the lap"
curl -s "$url/" | grep -q "Quarry" || fail "the tracks page does not list the quarry"
curl -s "$url/ghosts/1.rvdemo" | cmp - "$out/ride.rvdemo" || fail "the ghost is not the lap sent"

# Controls changed over one second (the throttle held open): ridden
# again, it is refused with the second and what differed.
python3 - "$out/ride.rvdemo" "$out/forged.rvdemo" <<'PY'
import struct, sys
demo = bytearray(open(sys.argv[1], 'rb').read())
first = demo.index(b"\ncontrols 0\n") + 12
def block(n):
    return first + n * (39 + 36) + (n + 127) // 128 * 5359
for n in range(2561, 2561 + 128):
    at = block(n) + 39
    demo[at + 1:at + 5] = struct.pack('<f', 1.0)
open(sys.argv[2], 'wb').write(demo)
PY
"$sim" --submit "$url" "$out/forged.rvdemo" --name "Jürgen Ωμέγα" > submit2.log 2>&1
[ $? -eq 1 ] || fail "the forged lap was not refused"
grep -q "^refused (422): refused: second 21: " submit2.log || fail "the refusal does not say why"

# Refused before anything is kept: a signature that is not the key's, and
# a name another key holds.
status=$(curl -s -o answer.json -w "%{http_code}" -H "Content-Type: application/octet-stream" \
    --data-binary @"$out/ride.rvdemo" "$url/api/laps?name=x&key=$(printf '%064d' 1)&signature=$(printf '%0128d' 1)")
[ "$status" = 403 ] && grep -q "signature" answer.json || fail "a bad signature was answered $status"
# A network sending laps faster than six a minute is told to wait.
limited=
for _ in $(seq 10); do
    status=$(curl -s -o /dev/null -w "%{http_code}" -H "Content-Type: application/octet-stream" --data-binary x \
        "$url/api/laps?name=x&key=$(printf '%064d' 1)&signature=$(printf '%0128d' 1)")
    [ "$status" = 429 ] && limited=yes && break
done
[ -n "$limited" ] || fail "a network's laps are not limited"
sleep 11 # a token back for the next lap
XDG_DATA_HOME="$out/other" "$sim" --submit "$url" "$out/ride.rvdemo" --name "Jürgen Ωμέγα" > submit3.log 2>&1
[ $? -eq 1 ] && grep -q "^refused (409): the name belongs to another player" submit3.log ||
    fail "another key took the name"

# Killed outright, the service keeps every lap it ranked; the same lap
# sent again leaves one entry for the player.
kill -9 "$pid"
wait "$pid" 2>/dev/null
start_service
"$sim" --submit "$url" "$out/ride.rvdemo" --name "Jürgen Ωμέγα" > submit4.log 2>&1 || fail "the lap after a restart was not ranked"
grep -q '"entries":1' <(curl -s "$url/api/tracks") || fail "the board lost or doubled its entry"
# Only the board's entry keeps its demo: the lap sent again is no ghost.
curl -s "$url/ghosts/1.rvdemo" | cmp - "$out/ride.rvdemo" || fail "the board's ghost was lost"
[ "$(curl -s -o /dev/null -w "%{http_code}" "$url/ghosts/3.rvdemo")" = 404 ] || fail "a lap off the board kept its demo"
kill -TERM "$pid"
wait "$pid" || fail "the service did not stop cleanly"
grep -q "^stopping" service.log || fail "the service did not say it stops"
echo "rankings: passed"
