#!/bin/sh
# Fails when a C++ source file of the project differs from what .clang-format
# makes of it. To fix: clang-format -i on the files it names. The files are
# checked a batch at a time on every core.
set -eu
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: $format is not installed (scripts/install-deps.sh --test installs it)" >&2
    exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
files() {
    git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests tools benchmarks fuzz -name '*.cpp' -o -name '*.h'
}
# clang-format names each unformatted file in its complaints
# ("FILE:LINE:COLUMN: error: code should be clang-formatted").
unformatted=$(files | xargs -P "$jobs" -n 100 "$format" --dry-run --Werror 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
    printf '%s: not formatted as .clang-format says\n' $unformatted
    exit 1
fi
echo "format: every source file is formatted"
