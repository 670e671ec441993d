#!/bin/bash
# The Debian package built from the build folder: its contents listed and
# checked (the programs, the data, the desktop entry, the AppStream
# metadata, the demo file type, the icons at every size, the copyright and
# changelog, the language catalogues), then the desktop entry, the metadata and the package put
# through desktop-file-validate, appstreamcli and lintian. A validator that
# is not installed is skipped with a message.
#
#   package.sh BUILD_DIR OUTPUT_DIR
set -u
build=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
fail() {
    echo "FAILED: $*"
    exit 1
}
(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log" 2>&1) || fail "cpack: $(tail -5 "$out/cpack.log")"
deb=$(ls "$out"/rutvale_*.deb 2>/dev/null | head -1)
[ -s "$deb" ] || fail "no package was made: $(tail -5 "$out/cpack.log")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' > "$out/contents.txt"
cat "$out/contents.txt"
expected="./usr/games/rutvale ./usr/bin/rutvale-server ./usr/bin/rutvale-sim ./usr/bin/rutvale-trackgen
./usr/bin/rutvale-rankings ./usr/lib/systemd/system/rutvale-rankings.service
./usr/share/rutvale/zzzz.saf ./usr/share/applications/org.rutvale.Rutvale.desktop
./usr/share/metainfo/org.rutvale.Rutvale.metainfo.xml ./usr/share/mime/packages/org.rutvale.Rutvale.xml
./usr/share/doc/rutvale/copyright ./usr/share/doc/rutvale/changelog.gz"
for size in 16 24 32 48 64 128 256 512; do
    expected="$expected ./usr/share/icons/hicolor/${size}x${size}/apps/rutvale.png"
done
for language in $(grep -v '^#' "$here/../../po/LINGUAS"); do
    expected="$expected ./usr/share/locale/$language/LC_MESSAGES/rutvale-$language.mo"
done
for f in $expected; do
    grep -qx "$f" "$out/contents.txt" || fail "$f is not in the package"
done
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL: $(dpkg-deb -f "$deb" Depends)"

root="$out/root"
dpkg-deb -x "$deb" "$root" || fail "the package does not unpack"
grep -q '^MimeType=application/x-rutvale-demo;' "$root/usr/share/applications/org.rutvale.Rutvale.desktop" ||
    fail "the desktop entry does not open demos"
grep -q 'pattern="\*.rvdemo"' "$root/usr/share/mime/packages/org.rutvale.Rutvale.xml" ||
    fail "the demo file type does not match .rvdemo"

# The desktop entry and the metadata speak the languages too.
grep -q '^Comment\[de\]=' "$root/usr/share/applications/org.rutvale.Rutvale.desktop" ||
    fail "the desktop entry has no German comment"
grep -q '^GenericName\[ru\]=' "$root/usr/share/applications/org.rutvale.Rutvale.desktop" ||
    fail "the desktop entry has no Russian name"

# The release notes name every release, each with what it brought.
metainfo="$root/usr/share/metainfo/org.rutvale.Rutvale.metainfo.xml"
[ "$(grep -c '<release version=' "$metainfo")" -ge 3 ] || fail "the release notes do not list every release"
for brought in Gamepads "past the tape" trackgen "floating point" "list service" "Lap analysis"; do
    grep -q "$brought" "$metainfo" || fail "the release notes do not say what the release brought: $brought"
done
grep -q '<summary xml:lang="uk">' "$metainfo" || fail "the metadata has no Ukrainian summary"

if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$root/usr/share/applications/org.rutvale.Rutvale.desktop" ||
        fail "desktop-file-validate found errors"
    echo "desktop-file-validate: passed"
else
    echo "desktop-file-validate is not installed: the desktop entry is not validated"
fi
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.rutvale.Rutvale.metainfo.xml" ||
        fail "appstreamcli found errors"
else
    echo "appstreamcli is not installed: the AppStream metadata is not validated"
fi
if command -v lintian > /dev/null; then
    lintian --tag-display-limit 0 "$deb" > "$out/lintian.txt" 2>&1
    cat "$out/lintian.txt"
    if grep -q '^E: ' "$out/lintian.txt"; then
        fail "lintian found errors"
    fi
    echo "lintian: no errors"
else
    echo "lintian is not installed: the package is not checked"
fi
echo "package: all checks passed"
