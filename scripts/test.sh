#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds, and runs every test: as released, under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, every fuzz target for a
# while, and the decode tests with char unsigned.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

build_and_test() {
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DKX_BUILD_TESTS=ON "$@" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

echo "== release build"
build_and_test build -DCMAKE_BUILD_TYPE=Release

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build_and_test build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE=ON

# Threads against the engine's lock, under ThreadSanitizer. OpenCV's thread pool (TBB) is not
# instrumented; tests/threads/tsan.supp holds the one report it causes.
echo "== ThreadSanitizer"
tsan_tests=(threads/test_threads engine/test_engine testadapter/test_testadapter inference/test_inference
            foundation/test_foundation platform/test_platform)
mkdir -p build-tsan
cmake -S . -B build-tsan -DKX_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TSAN=ON \
  > build-tsan/configure.log 2>&1 || { cat build-tsan/configure.log; exit 1; }
cmake --build build-tsan -j "$jobs" --target "${tsan_tests[@]##*/}"
for t in "${tsan_tests[@]}"; do
  TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/threads/tsan.supp" "build-tsan/tests/$t" --gtest_brief=1
done

# Every fuzz target for a minute (libFuzzer, clang, AddressSanitizer and UndefinedBehaviorSanitizer).
echo "== fuzzing"
scripts/fuzz.sh "${KX_FUZZ_SECONDS:-60}"

# The decode layer reads luminance bytes as unsigned; prove it where char is unsigned (as on 64-bit Arm).
echo "== char unsigned"
mkdir -p build-uchar
cmake -S . -B build-uchar -DKX_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Release -DKX_UNSIGNED_CHAR=ON \
  > build-uchar/configure.log 2>&1 || { cat build-uchar/configure.log; exit 1; }
cmake --build build-uchar -j "$jobs" --target test_decode
ctest --test-dir build-uchar -j "$jobs" -L '^test_decode$' --output-on-failure
