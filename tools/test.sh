#!/usr/bin/env bash
# Builds the engine and runs the whole test suite: a warning-free release
# build with every test, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threading tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/check-layers.sh

jobs=$(nproc)
# Each step's start is printed with the seconds since the script began, and
# the last line sums the steps up, so that a slow step shows in CI's tail.
timings=""
phase() {
  timings+="$(printf '%5ds  %s' "$SECONDS" "$1")"$'\n'
  echo "== $1 (at ${SECONDS}s)"
}
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVANU_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

phase "release build and tests"
build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
tools/check-layers.sh build/release
ctest --test-dir build/release -j"$jobs" --output-on-failure --timeout 300

phase "install into a temporary prefix and play the demo with the installed engine"
tools/install-check.sh build/release

phase "address and undefined-behaviour sanitizers"
build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANU_SANITIZE=address,undefined -DVANU_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tools/lsan-suppressions.txt" \
  ctest --test-dir build/asan -j"$jobs" --output-on-failure --timeout 600

phase "thread sanitizer on the threading tests"
build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANU_SANITIZE=thread -DVANU_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan -L threads -j"$jobs" --output-on-failure --timeout 600

# A target fails the step on a crash, a leak (exit 77) or an input that runs
# past -timeout (exit 70); the seeds, damaged regression files among them,
# run first.
phase "fuzzing every reader for 20 seconds"
build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVANU_FUZZ=ON -DVANU_SANITIZE=address,undefined -DBUILD_TESTING=OFF -DVANU_BENCH=OFF
rm -rf build/fuzz/seeds
build/release/tools/vanu-fuzz-seeds build/fuzz/seeds
targets=(cg00 cg01 msk anim pack_index dev_settings local_save global_data wav audio_player)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/fuzz/fuzz_$t" -max_total_time=20 -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 \
    -timeout=10 -artifact_prefix="build/fuzz/crash-$t-" "build/fuzz/corpus/$t" "build/fuzz/seeds/$t" \
    >"build/fuzz/$t.log" 2>&1 &
  pids+=($!)
done
fuzz_failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    fuzz_failed=1
    echo "fuzz target ${targets[$i]} failed:"
    tail -n 40 "build/fuzz/${targets[$i]}.log"
  fi
done
[ "$fuzz_failed" -eq 0 ]

echo "== all tests passed in ${SECONDS}s; the steps began at:"
printf '%s' "$timings"
