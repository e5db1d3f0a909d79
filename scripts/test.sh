#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as released, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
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

# The decode layer reads luminance bytes as unsigned; prove it where char is unsigned (as on 64-bit Arm).
echo "== char unsigned"
mkdir -p build-uchar
cmake -S . -B build-uchar -DKX_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Release -DKX_UNSIGNED_CHAR=ON \
  > build-uchar/configure.log 2>&1 || { cat build-uchar/configure.log; exit 1; }
cmake --build build-uchar -j "$jobs" --target test_decode
build-uchar/tests/decode/test_decode
