#!/bin/sh
# The catalogues of po/: each compiles under msgfmt's checks (formats,
# plural forms, headers) and translates every text the sources and the
# packaging mark, with none fuzzy or left out; the template is current.
#
#   catalogues.sh SOURCE_DIR WORK_DIR
set -u
src=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
fail() {
    echo "FAIL: $*" >&2
    status=1
}
status=0
"$src/scripts/extract-messages.sh" "$work/rutvale.pot" || { echo "FAIL: extracting the texts" >&2; exit 1; }
msgcmp --use-untranslated "$src/po/rutvale.pot" "$work/rutvale.pot" ||
    fail "po/rutvale.pot lacks texts the sources mark: cmake --build build --target pot"
count=0
for language in $(grep -v '^#' "$src/po/LINGUAS"); do
    po="$src/po/$language.po"
    [ -f "$po" ] || { fail "po/LINGUAS names $language, but there is no $po"; continue; }
    stats=$(msgfmt --check --statistics -o "$work/$language.mo" "$po" 2>&1) || fail "$language.po does not compile: $stats"
    case "$stats" in
    *fuzzy* | *untranslated*) fail "$language.po: $stats" ;;
    esac
    msgcmp "$po" "$work/rutvale.pot" || fail "$language.po does not translate every marked text"
    grep -q "^\"Plural-Forms: nplurals=" "$po" || fail "$language.po has no plural forms"
    count=$((count + 1))
done
[ "$count" -ge 9 ] || fail "only $count languages in po/LINGUAS"
[ $status -eq 0 ] && echo "catalogues: $count languages, every text translated"
exit $status
