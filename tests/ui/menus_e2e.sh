#!/bin/bash
# The game played from its menus as a person plays it: key presses sent to
# the real game's window on the test's X server (xdotool), screenshots of
# the screen (xwd) saved as PNG files named by page.
#
#   menus_e2e.sh GAME SIM OUTPUT_DIR
#
# Run 1: every page is walked and photographed (Bike Setup with the bike
#        on its stand beside it); a control is captured on
#        the Customize Controls page (Throttle onto "w"); Quit writes the
#        configuration and the game exits 0.
# Run 2: the captured control is in the configuration and works: New Race,
#        Start, the player's bike on the gate, "w" held: the bike rides
#        faster than 40 mph.
# Run 3: a time trial starts from its page, then a demo from the Playback
#        Race page, then the Lap Analysis page on a demo of the pilot's laps,
#        from the Playback Race page and from the demo's results board.
set -u
# The test takes an X server of its own: other tests' game windows on a
# shared display would take its key presses and show in its screenshots.
if [ -z "${MENUS_E2E_OWN_DISPLAY:-}" ]; then
    export MENUS_E2E_OWN_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
game=$1 sim=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out/home" "$out/shots"
cd "$out"
export XDG_DATA_HOME="$out/home"
export XDG_CONFIG_HOME="$out/home"
log="$out/home/Rutvale/lastlog.txt"
config="$out/home/rutvale/config"
. "$here/drive_game.sh"

down() {
    for _ in $(seq "$1"); do key Down; done
}

wait_exit() {
    for _ in $(seq 50); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not exit"
    wait "$game_pid"
    status=$?
    game_pid=
    return $status
}

# Main menu rows: 0 New Race, 1 Playback Race, 2 Points Series, 3 Time
# Trial, 4 Multiplayer, 5 Bike Setup, 6 Graphics/Sound Setup, 7 Customize
# Controls, 8 Help, 9 Language, 10 Colours, 11 Quit; over a race started
# from the menus, 11 Restart Race and 12 Quit. Every page opens with its row 0 selected, "Back to ...".
open_page() { # main-menu row, name of the screenshot
    down "$1"
    key Return
    shot "$2"
}

# ---- Run 1: every page, a captured control, Quit.
start_game
shot 00-main
grep -q "New to Rutvale? Help" "$log" || fail "a first start does not point to the Help page"
open_page 0 01-new-race
down 2
key Return # Track: the chooser
shot 02-choose-track
key Return # Cancel: back to New Race
key Return # Back to Main Menu
open_page 1 03-playback-race
key Return
open_page 2 04-points-series
key Down Return # the first series ("Prev Page" is passed over on the first list page)
shot 04-series-standings
key Return Return # back to the list, back to the main menu
open_page 3 05-time-trial
key Return
open_page 4 06-multiplayer
key Return
open_page 5 07-bike-setup
key Down Return
shot 08-suspension-and-gearing
key Return # Back to Bike Setup
down 2
key Return
shot 09-advanced-stability-setup
key Return
down 6 # Riding Gear: its chooser
key Return
shot 10-choose-riding-gear
key Return # Cancel
key Up Up Up Up Up Up Return # Back to Main Menu
open_page 6 11-graphics-sound-setup
key Return
open_page 7 12-customize-controls
key Down Down Return # Throttle (below the key set shown): capture
shot 13-capturing-throttle
key w
shot 14-throttle-on-w
key Return
key Escape # menus closed over the title
key t # the Chat key: the chat page
key h i
shot 15-chat
key Escape Escape # closed, then open on the main page again
open_page 8 15b-help # the controls as bound now: Throttle on "w"
key Return # Back to Main Menu
open_page 11 16-exit
key Return # any key quits
wait_exit || fail "Quit did not exit 0"
[ -f "$config" ] || fail "Quit wrote no configuration"
grep -qi '^throttle_key=(k)w$' "$config" ||
    fail "the captured Throttle key is not in the configuration: $(grep -i throttle "$config")"

# ---- Run 2: a race from New Race, ridden with the captured key.
start_game
grep -q "New to Rutvale" "$log" && fail "the first-start hint shows again once there is a configuration"
key Return # New Race
key Down Return # Start
sleep 1
shot 17-race-gate
xdotool keydown --window "$window" w
drop=
for _ in $(seq 450); do
    line=$(grep 'player at' "$log" | tail -1)
    if [ -n "$line" ]; then
        tick=$(echo "$line" | sed -n 's/.*Tick \([0-9]*\) (gate drop at \([0-9]*\)).*/\1/p')
        drop=$(echo "$line" | sed -n 's/.*Tick \([0-9]*\) (gate drop at \([0-9]*\)).*/\2/p')
        [ -n "$tick" ] && [ "$tick" -ge $((drop + 6 * 128)) ] && break
    fi
    sleep 0.2
done
shot 18-riding
xdotool keyup --window "$window" w
[ -n "$drop" ] || fail "the player's rider never rode: no speed in the log"
# The fastest the bike went while "w" was held (once a second in the log):
# held long enough, it reaches the fence round the map and stops there.
speed=$(grep 'player at' "$log" | sed -n 's/.*player at \([0-9.]*\) mph.*/\1/p' | sort -n | tail -1)
[ -n "$speed" ] || fail "no speed logged while riding (gate drop at tick $drop)"
echo "top speed with \"w\" held: $speed mph"
awk -v s="$speed" 'BEGIN { exit !(s > 40) }' || fail "the bike rode only $speed mph with \"w\" held"
# F5: the same race again, the player back on the gate.
lines=$(grep -c 'player at' "$log")
key F5
for _ in $(seq 50); do
    [ "$(grep -c 'player at' "$log")" -gt $((lines + 1)) ] && break
    sleep 0.2
done
tick=$(grep 'player at' "$log" | tail -1 | sed -n 's/.*Tick \([0-9]*\) (gate drop.*/\1/p')
[ -n "$tick" ] && [ "$tick" -lt "$drop" ] || fail "F5 did not restart the race (tick $tick, gate drop at $drop)"
shot 18b-restarted
key Escape # the menus over the stopped race, with Restart Race
shot 19-menus-over-race
open_page 12 20-exit-again
key Return
wait_exit || fail "Quit did not exit 0 after the race"

# ---- Run 3: a time trial, then a demo played from the Playback Race page.
mkdir -p home/Rutvale/demos
"$sim" --track quarry --riders 2 --seconds 20 --record @demos/robots.rvdemo > sim.out 2>&1 ||
    fail "rutvale-sim could not record a demo: $(tail -3 sim.out)"
"$sim" --track quarry --pilot --riders 0 --laps 3 --seconds 150 --record @demos/solo-laps.rvdemo > sim.out 2>&1 ||
    fail "rutvale-sim could not record the pilot's laps: $(tail -3 sim.out)"
"$sim" --track quarry --pilot --riders 0 --laps 2 --seconds 200 --record @demos/two-laps.rvdemo > sim.out 2>&1 ||
    fail "rutvale-sim could not record the pilot's race: $(tail -3 sim.out)"
[ -s home/Rutvale/demos/robots.rvdemo ] || fail "no demo recorded"
start_game --accurate-skip
down 3
key Return Down Return # Time Trial, Start
wait_log 'player at' || fail "the time trial did not start with the player's bike"
shot 21-time-trial
# The rear wheel spun against the front brake throws roost (chase view).
key Tab
xdotool keydown --window "$window" w c
sleep 1.2
shot 21-time-trial-roost
xdotool keyup --window "$window" w c
key Escape
down 1
key Return # Playback Race
key Down Down Down # Playback Mode, Prev Page (skipped? no: it is a row), the first demo
shot 22-playback-list
key Return
sleep 3
shot 23-playback
# The Lap Analysis page on the pilot's laps: Playback Mode "Lap Analysis",
# the second demo; then its cursor moved along the lap.
key Escape
down 1
key Return Down Right Right # Playback Race, Playback Mode: Lap Analysis
key Down Down Down Return   # Prev Page, the first demo, the second
wait_log "Analysing the laps" || fail "the Lap Analysis page did not open"
sleep 1
shot 25-lap-analysis
key Down Down Down Right Right Right Right Right Right Right Right Right Right # the cursor, 5 % on
shot 26-lap-analysis-cursor
key Escape Escape # closed, then open on the main page again
# From the results board: the pilot's two-lap race played through to its
# end (the Skip key, "/", runs the race on a second a press), then F6.
down 1
key Return Down Left Left      # Playback Race, Playback Mode: Playback Only
key Down Down Down Down Return # Prev Page, the demos: the third
sleep 2
xdotool key --window "$window" --repeat 160 --delay 20 slash
sleep 2
shot 27-results-board
key F6
sleep 3
shot 28-lap-analysis-from-results
[ "$(grep -c 'Analysing the laps' "$log")" -ge 2 ] || fail "F6 over the results board did not open the Lap Analysis page"
key Escape Escape
open_page 11 24-exit-last
key Return
wait_exit || fail "Quit did not exit 0 after the playback"
grep -q "Playing the demo '@demos/robots.rvdemo'" "$log" || fail "the demo did not play"

# ---- Run 4: the menus in the system's language (German from $LANGUAGE),
# then Russian chosen on the Language row, at once; the choice is kept.
export LANGUAGE=de
start_game
unset LANGUAGE
sleep 1
shot 30-main-german
down 9
for _ in $(seq 9); do key Right; done # System Default, English, Deutsch, ... Русский
shot 31-main-russian
down 2
key Return
shot 32-exit-russian
key Return
wait_exit || fail "Quit did not exit 0 in Russian"
grep -q '^language=Русский$' "$config" || fail "the Language row's choice is not in the configuration"
for pair in "00-main 30-main-german" "30-main-german 31-main-russian"; do
    set -- $pair
    cmp -s "shots/$1.png" "shots/$2.png" && fail "the main menu in shots/$2.png looks as in $1.png"
done
shots_done
# The garage beside Bike Setup shows the default bike, a red one, on its
# stand (the page's grid is 24 pixels a line on the 1024x768 screen).
red=$(python3 "$here/count_red.py" shots/07-bike-setup.png 528 384 996 744)
[ "$red" -gt 300 ] || fail "no bike in the Bike Setup page's garage ($red red pixels)"
echo "OK: $(ls shots | wc -l) screenshots in $out/shots"
