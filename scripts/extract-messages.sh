#!/bin/sh
# Extracts every text marked for translation (_(), N_(), translate_plural()
# in the sources; the desktop entry and the AppStream metadata) into a
# template for the catalogues.
#
#   extract-messages.sh OUTPUT.pot
#
# "cmake --build build --target pot" writes po/rutvale.pot with it; then
# "msgmerge -U po/LANG.po po/rutvale.pot" brings a catalogue up to date.
set -eu
out=$1
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$work/files"
xgettext --from-code=UTF-8 --language=C++ -k_ -kN_ -ktranslate_plural:1,2 --add-comments=TRANSLATORS: \
    --package-name=Rutvale --msgid-bugs-address=maintainers@rutvale.invalid --sort-by-file \
    -f "$work/files" -o "$work/code.pot"
xgettext --from-code=UTF-8 -o "$work/packaging.pot" \
    packaging/org.rutvale.Rutvale.desktop packaging/org.rutvale.Rutvale.metainfo.xml.in
msgcat --use-first -o "$out" "$work/code.pot" "$work/packaging.pot"
