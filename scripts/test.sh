#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds, and runs every test: as released, under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, every fuzz target for a
# while, and the decode tests with char unsigned. Prints a line per build and test run, and what
# failed in full; every whole output is in a log in its build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quiet.sh

scripts/install-deps.sh
jobs=${KX_JOBS:-$(nproc)} # KX_JOBS: fewer on a shared machine

configure() {
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DKX_BUILD_TESTS=ON "$@" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
}

build_and_test() {
  local dir=$1; shift
  configure "$dir" "$@"
  quiet_build "$dir" -j "$jobs"
  quiet_ctest "$dir" -j "$jobs"
}

# build/ is also scan.sh's: the lock keeps the two from building it at once.
echo "== release build"
build_lock build
build_and_test build -DCMAKE_BUILD_TYPE=Release
build_unlock

# intercept_tls_get_addr=0: GCC 12's leak checker misreads the dynamic thread-local blocks of the
# libraries the adapter opens (on glibc 2.36 its tracer crashes at exit, after oneDNN's 8-bit
# kernels ran in kxscan); not intercepting __tls_get_addr leaves those blocks unscanned.
echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE=ON

# Threads against the engine's lock, under ThreadSanitizer. OpenCV's thread pool (TBB) is not
# instrumented; tests/threads/tsan.supp holds the one report it causes.
echo "== ThreadSanitizer"
tsan_tests=(threads/test_threads threads/test_opencv_threads engine/test_engine testadapter/test_testadapter
            inference/test_inference foundation/test_foundation platform/test_platform)
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TSAN=ON
quiet_build build-tsan -j "$jobs" --target "${tsan_tests[@]##*/}"
for t in "${tsan_tests[@]}"; do
  log=build-tsan/${t##*/}.log
  if TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/threads/tsan.supp" "build-tsan/tests/$t" --gtest_brief=1 \
    > "$log" 2>&1; then
    echo "  ${t##*/}: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$log" | tail -1)"
  else
    cat "$log"
    exit 1
  fi
done

# Every fuzz target for a minute (libFuzzer, clang, AddressSanitizer and UndefinedBehaviorSanitizer).
echo "== fuzzing"
scripts/fuzz.sh "${KX_FUZZ_SECONDS:-60}"

# The decode layer reads luminance bytes as unsigned; prove it where char is unsigned (as on 64-bit Arm).
echo "== char unsigned"
configure build-uchar -DCMAKE_BUILD_TYPE=Release -DKX_UNSIGNED_CHAR=ON
quiet_build build-uchar -j "$jobs" --target test_decode
quiet_ctest build-uchar -j "$jobs" -L '^test_decode$'
