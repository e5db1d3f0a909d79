#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds the library and every test for 64-bit Arm with Debian's cross compiler and arm64
# packages in build-aarch64/, and runs the whole suite under qemu-aarch64 (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
  "${sudo_cmd[@]}" apt-get update -qq
fi
# Only OpenCV's per-module packages can sit beside the amd64 development packages
# (libopencv-dev:arm64 and the image codecs would remove them); cmake/aarch64 makes up for it.
scripts/install-deps.sh g++-aarch64-linux-gnu qemu-user libopencv-core-dev:arm64 libopencv-imgproc-dev:arm64 \
  libopencv-dnn-dev:arm64 libzxing-dev:arm64 libgtest-dev:arm64

# Without arm64 image codecs the photo test reads gray copies the host decodes.
mkdir -p build build-aarch64
cmake -S . -B build -DKX_BUILD_TESTS=ON > build/configure.log 2>&1 || { cat build/configure.log; exit 1; }
cmake --build build -j "$jobs" --target kx_photo_cache
photos=../shared/testdata/photos/qrcode-2
[ -d "$photos" ] && build/tests/decode/kx_photo_cache "$photos" build-aarch64/photos
build/tests/decode/kx_photo_cache samples build-aarch64/photos   # the install test scans the sample

cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DKX_BUILD_TESTS=ON \
  -DCMAKE_BUILD_TYPE=Release -DKX_PHOTO_CACHE="$PWD/build-aarch64/photos" \
  > build-aarch64/configure.log 2>&1 || { cat build-aarch64/configure.log; exit 1; }
cmake --build build-aarch64 -j "$jobs"
ctest --test-dir build-aarch64 -j "$jobs" --output-on-failure
