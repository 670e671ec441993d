#!/bin/sh
# Installs what is missing, builds Rutvale and runs the whole test suite:
# once as built (GL tests under a virtual X server), then every fuzz target
# for ten seconds, then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Ends with the ten slowest tests of each pass
# and the time the whole took.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --test

# The tests read the game's words in English, whatever the machine's
# language: the locale is pinned, and the game's own choice is "System
# Default", which then reads English.
export LANG=C.UTF-8 LANGUAGE=en
unset LC_ALL LC_MESSAGES

jobs=$(nproc 2>/dev/null || echo 2)
started=$(date +%s)

# The ten slowest tests of the last ctest run in a build folder.
slowest() {
    echo "Slowest tests ($1):"
    awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
         /^Test time = / { printf "%8.1f s  %s\n", $4, name }' \
        "$1/Testing/Temporary/LastTest.log" | sort -rn | head -10
}

# Phase times, printed at the end.
phases=""
phase() {
    phases="$phases$(printf '%-28s %4d s' "$1" $(($(date +%s) - $2)))
"
}

mark=$(date +%s)
# Both builds compile their sources in batches of sixteen (a unity build):
# the headers are read once a batch rather than once a file, which takes
# the builds a half of the time or less.
unity="-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16"
mkdir -p build

# One clang build serves the fuzzers and the sanitized pass: everything is
# built with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzers'
# coverage, at -O1 with assertions and line tables kept. It starts at once,
# at idle priority and in the script's own session (the scheduler gives a
# session of its own an equal share beside the script's): it takes only the
# time the first build and the tests leave (links, the data's making, tests
# waiting on windows, timers and races in real time) and never slows a test
# that has to keep up with the clock.
chrt --idle 0 sh -c 'CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DRUTVALE_SANITIZE=ON -DRUTVALE_FUZZ=ON \
    -DRUTVALE_TESTS=ON $2 && cmake --build build-sanitize --parallel "$1"' sh "$jobs" "$unity" > build/sanitize-build.log 2>&1 &
sanitize_build=$!
# A failure stops it with all its compilers.
kill_tree() {
    for child in $(pgrep -P "$1"); do kill_tree "$child"; done
    kill "$1" 2> /dev/null || true
}
stop_sanitize_build() { kill_tree "$sanitize_build"; }
trap stop_sanitize_build EXIT

# Line tables only (-g1): a crash still names its files and lines.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DRUTVALE_TESTS=ON -DRUTVALE_TEST_DEBUG_INFO=OFF $unity
cmake --build build --parallel "$jobs"
phase "build" "$mark"
mark=$(date +%s)

# A test slot more than there are cores: some tests wait on a game window,
# a network race or a timer, and the others keep the cores busy meanwhile.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build --output-on-failure --parallel $((jobs + 1)) --timeout 600
phase "first pass" "$mark"

# What is left of the sanitized build has the machine to itself.
wait "$sanitize_build" || { tail -40 build/sanitize-build.log; echo "The sanitized build failed (build/sanitize-build.log)."; exit 1; }
trap - EXIT
phase "first pass and sanitized build" "$mark"

mark=$(date +%s)
FUZZ_BUILD=build-sanitize ./scripts/fuzz.sh 10
phase "fuzzing" "$mark"
mark=$(date +%s)

sanitizers="abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A test slot more than there are cores, as in the first pass. Every
# program is checked for leaks as it exits (the programs that draw
# without the threads' own storage: tests/CMakeLists.txt says why).
sanitized_tests() {
    ASAN_OPTIONS="detect_leaks=1:$sanitizers" \
        xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir build-sanitize --output-on-failure --timeout 900 "$@"
}
# LeakSanitizer's tracer (the thread that stops the others to scan them for
# leaks at exit) now and then crashes in a program that has loaded the GL
# driver ("Tracer caught signal 11"), a fault of the sanitizer's runtime
# rather than a leak or an error of the program. When every failed test of
# the pass failed that way, those tests are run once more; any other failure
# stands as it is.
only_tracer_crashes() {
    failed="$1/Testing/Temporary/LastTestsFailed.log"
    [ -s "$failed" ] || return 1
    awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
         /Tracer caught signal/ { print name }' "$1/Testing/Temporary/LastTest.log" | sort -u > "$1/tracer-crashes.txt"
    cut -d: -f2 "$failed" | sort -u | comm -23 - "$1/tracer-crashes.txt" | grep -q . && return 1
    echo "Only LeakSanitizer's tracer crashed; its tests once more:"
    cut -d: -f2 "$failed"
}
sanitized_tests --parallel $((jobs + 1)) ||
    { only_tracer_crashes build-sanitize && sanitized_tests --rerun-failed; }
phase "sanitized pass" "$mark"
slowest build
slowest build-sanitize
printf '%s' "$phases"

echo "The whole suite passed in $(( ($(date +%s) - started) / 60 )) min $(( ($(date +%s) - started) % 60 )) s."
