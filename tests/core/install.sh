#!/bin/bash
# A desktop install under a prefix: the programs in bin/, the data in
# share/rutvale/, the desktop entry and icon; the installed game and
# simulator find their data there, with nothing pointing them at the build.
#
#   install.sh BUILD_DIR OUTPUT_DIR
set -u
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out/home"
prefix="$out/prefix"
fail() {
    echo "FAILED: $*"
    exit 1
}
cmake --install "$build" --prefix "$prefix" > "$out/install.log" 2>&1 || fail "cmake --install: $(tail -5 "$out/install.log")"
for f in bin/rutvale bin/rutvale-server bin/rutvale-sim share/rutvale/zzzz.saf share/applications/org.rutvale.Rutvale.desktop; do
    [ -s "$prefix/$f" ] || fail "$f was not installed"
done
grep -q '^Exec=rutvale' "$prefix/share/applications/org.rutvale.Rutvale.desktop" || fail "the desktop entry does not start rutvale"
# The icon at every standard size, each a PNG picture of that size.
for size in 16 24 32 48 64 128 256 512; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/rutvale.png"
    [ -s "$icon" ] || fail "the ${size} pixel icon was not installed"
    head -c 8 "$icon" | grep -q PNG || fail "the ${size} pixel icon is not a PNG picture"
    width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
    [ "$width" = "$size" ] || fail "the ${size} pixel icon is $width pixels wide"
done

export XDG_DATA_HOME="$out/home"
export XDG_CONFIG_HOME="$out/home"
unset RV_HOME ZEPH_LOGFILE
"$prefix/bin/rutvale-sim" --riders 2 --seconds 2 > "$out/sim.log" 2>&1 || fail "the installed rutvale-sim: $(tail -3 "$out/sim.log")"
grep -q "state hash" "$out/sim.log" || fail "the installed rutvale-sim raced nothing"
"$prefix/bin/rutvale-server" --version | grep -q "^rutvale-server " || fail "the installed rutvale-server"

# The installed game starts on its data and reaches its menus.
[ -n "${DISPLAY:-}" ] || { echo "no display: the game itself not started"; exit 0; }
"$prefix/bin/rutvale" --nosound --debug > "$out/game.log" 2>&1 &
pid=$!
log="$out/home/Rutvale/lastlog.txt"
for _ in $(seq 100); do
    grep -q "GL_EXTENSIONS" "$log" 2>/dev/null && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
done
sleep 1
kill $pid 2>/dev/null
wait $pid
status=$?
grep -q "GL_EXTENSIONS" "$log" 2>/dev/null || fail "the installed game did not start: $(cat "$out/game.log")"
[ $status -eq 0 ] || fail "the installed game exited with $status"
echo "OK: installed under $prefix"
