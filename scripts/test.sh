#!/bin/sh
# Installs what is missing, builds Rutvale and runs the whole test suite:
# once as built (GL tests under a virtual X server), then every fuzz target
# for ten seconds, then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer. Ends with the ten slowest tests of each pass.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --test

jobs=$(nproc 2>/dev/null || echo 2)
started=$(date +%s)

# The ten slowest tests of the last ctest run in a build folder.
slowest() {
    echo "Slowest tests ($1):"
    awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
         /^Test time = / { printf "%8.1f s  %s\n", $4, name }' \
        "$1/Testing/Temporary/LastTest.log" | sort -rn | head -10
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUTVALE_TESTS=ON
cmake --build build --parallel "$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600

./scripts/fuzz.sh 10

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DRUTVALE_SANITIZE=ON
cmake --build build-sanitize --parallel "$jobs"
sanitizers="abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every program without a GL context is checked for leaks as it exits.
ASAN_OPTIONS="detect_leaks=1:$sanitizers" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" --timeout 900 --label-exclude gl
cp build-sanitize/Testing/Temporary/LastTest.log build-sanitize/Testing/Temporary/LastTest-nogl.log
# The programs that draw (label "gl") keep AddressSanitizer and
# UndefinedBehaviorSanitizer but not the exit-time leak check: the software
# GL driver keeps its rasterizer threads until the display connection
# closes, which is the end of the process, and LeakSanitizer's tracer, which
# stops every thread to read its stack, crashes on some machines while
# those threads are stopped ("Tracer caught signal 11"), after the tests
# have passed. Closing the display first would unload the driver, whose own
# allocations could then no longer be told apart from ours.
ASAN_OPTIONS="detect_leaks=0:$sanitizers" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" --timeout 900 --label-regex gl
cat build-sanitize/Testing/Temporary/LastTest.log >> build-sanitize/Testing/Temporary/LastTest-nogl.log
mv build-sanitize/Testing/Temporary/LastTest-nogl.log build-sanitize/Testing/Temporary/LastTest.log
slowest build
slowest build-sanitize

echo "The whole suite passed in $(( ($(date +%s) - started) / 60 )) min $(( ($(date +%s) - started) % 60 )) s."
