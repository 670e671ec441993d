#!/bin/bash
# A windowed game on a dense display (pixel density 2: the virtual X server
# does not tell SDL its dots an inch, so RUTVALE_PIXEL_DENSITY says so),
# started twice: the window configured 640x480 opens 1280x960 pixels both
# times, and the configuration keeps 640x480.
#
#   pixel_density.sh GAME OUTPUT_DIR
set -u
if [ -z "${PIXEL_DENSITY_OWN_DISPLAY:-}" ]; then
    export PIXEL_DENSITY_OWN_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 2560x2048x24" "$0" "$@"
fi
game=$1 out=$2
rm -rf "$out"
mkdir -p "$out/home/rutvale"
cd "$out"
export XDG_DATA_HOME="$out/home"
export XDG_CONFIG_HOME="$out/home"
export RUTVALE_PIXEL_DENSITY=2
log="$out/home/Rutvale/lastlog.txt"
config="$out/home/rutvale/config"
printf 'video_mode=Windowed\nxres=640\nyres=480\n' > "$config"

fail() {
    echo "FAILED: $*"
    [ -f "$log" ] && { echo "---- lastlog"; grep -v GL_EXTENSIONS "$log" | tail -30; }
    exit 1
}

for run in 1 2; do
    rm -f "$log" # the last start's log would read as this one's
    "$game" --nosound --lock-fps 10 > "game$run.out" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        grep -q "Entering the main loop" "$log" 2> /dev/null && break
        sleep 0.2
    done
    grep -q "Entering the main loop" "$log" || fail "start $run: the game never reached its main loop"
    sleep 1
    kill -TERM "$pid"
    wait "$pid" || fail "start $run: the game did not close cleanly"
    grep -q "Pixel density 2.00: a 640x480 window is 1280x960" "$log" ||
        fail "start $run: the window did not open 1280x960 for 640x480: $(grep -i 'density\|WM_SIZE' "$log")"
    grep -q "^xres=640$" "$config" && grep -q "^yres=480$" "$config" ||
        fail "start $run: the configured size changed to $(grep '^[xy]res' "$config" | tr '\n' ' ')"
done
echo "passed: two starts at pixel density 2 kept 640x480"
