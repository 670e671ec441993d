#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 10) over its corpus: seeds made from the generated game data and small
# hand-made files, what earlier runs found (build-fuzz/corpus) and the inputs
# kept in fuzz/regressions. Fails when any target finds anything; the input
# that did it is left in build-fuzz/findings/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600 png
#
# Two targets run at a time (FUZZ_JOBS=N for another number); each reports
# its executions and their rate. The fuzzers are built in build-fuzz, or in
# the clang build FUZZ_BUILD names (configured with RUTVALE_FUZZ on, as the
# test command's sanitized build is), which is not configured again.
set -eu
cd "$(dirname "$0")/.."
export FUZZ_BUILD="${FUZZ_BUILD:-build-fuzz}"
dir=$FUZZ_BUILD

# One target: scripts/fuzz.sh --one NAME SECONDS
if [ "${1:-}" = "--one" ]; then
    name=$2
    seconds=$3
    corpus=$dir/corpus/$name
    mkdir -p "$corpus" "fuzz/regressions/$name"
    if [ -d "$dir/seeds/$name" ]; then
        cp -n "$dir/seeds/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    log=$dir/logs/$name.log
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=512 -max_len=65536 -print_final_stats=1 -close_fd_mask=3 \
        -artifact_prefix="$dir/findings/$name-" "$corpus" "fuzz/regressions/$name" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        printf '%-14s %10s runs %8s per second\n' "$name" "$runs" "$rate"
        exit 0
    fi
    echo "$name: FOUND A FAULT (see $log and $dir/findings/$name-*)"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -5
    exit 1
fi

seconds=${1:-10}
[ $# -gt 0 ] && shift
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2
jobs=${FUZZ_JOBS:-$jobs}

if [ ! -f "$dir/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUTVALE_FUZZ=ON \
        -DRUTVALE_TESTS=OFF >/dev/null
fi
cmake --build "$dir" --target fuzzers --parallel "$(nproc 2>/dev/null || echo 2)" >/dev/null

if [ $# -gt 0 ]; then
    targets="$*"
else
    targets=$(ls fuzz/targets | sed -n 's/\.cpp$//p')
fi

./fuzz/make_seeds.sh "$dir/seeds" build/generated/data
mkdir -p "$dir/corpus" "$dir/findings" "$dir/logs"

printf '%s\n' $targets |
    xargs -P "$jobs" -I{} sh -c "./scripts/fuzz.sh --one {} $seconds > $dir/logs/{}.result 2>&1" || true

status=0
for name in $targets; do
    cat "$dir/logs/$name.result"
    grep -q "runs" "$dir/logs/$name.result" || status=1
done
exit $status
