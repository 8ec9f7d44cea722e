#!/usr/bin/env bash
# Builds the engine and runs the whole test suite: a warning-free release
# build with every test, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threading tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh

jobs=$(nproc)
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVANU_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

echo "== release build and tests"
build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/release -j"$jobs" --output-on-failure --timeout 300

echo "== address and undefined-behaviour sanitizers"
build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANU_SANITIZE=address,undefined -DVANU_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tools/lsan-suppressions.txt" \
  ctest --test-dir build/asan -j"$jobs" --output-on-failure --timeout 600

echo "== thread sanitizer on the threading tests"
build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANU_SANITIZE=thread -DVANU_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan -L threads -j"$jobs" --output-on-failure --timeout 600

echo "== all tests passed"
