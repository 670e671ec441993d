#!/bin/sh
# Fails when the headless simulator needs a window, GL or audio library, or
# a library of the simulation calls into one.
#   check-sim-links.sh SIMULATOR SIMULATION_LIBRARY...
set -eu
status=0
simulator=$1
shift
if readelf -d "$simulator" | grep -E 'NEEDED.*(libSDL|libGL|libOpenGL|libGLX|libEGL|libasound|libpulse)'; then
    echo "$simulator links a window, GL or audio library"
    status=1
fi
for library in "$@"; do
    calls=$(nm -u "$library" | grep -E ' (SDL_[A-Za-z_]+|gl[A-Z][A-Za-z0-9]+)$' | sort -u || true)
    if [ -n "$calls" ]; then
        echo "$calls"
        echo "$library calls SDL or GL"
        status=1
    fi
done
[ $status -eq 0 ] && echo "the simulation links no window, GL or audio library"
exit $status
