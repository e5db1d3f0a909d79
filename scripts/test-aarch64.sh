#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds the library and every test for 64-bit Arm with Debian's cross compiler and arm64
# packages in build-aarch64/, and runs the whole suite under qemu-aarch64 (see the README).
# With --fresh-root DIR it first makes DIR a new Debian bookworm root (debootstrap, minimal), puts a
# clone of the checked-out branch and ../shared (read-only) in it, and runs itself there: the
# proof that it installs everything it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--fresh-root" ]; then
  root=$(realpath -m "${2:?usage: scripts/test-aarch64.sh --fresh-root DIR}")
  scripts/install-deps.sh debootstrap
  [ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
  rm -rf "$root/src/repo" && mkdir -p "$root/src/shared"
  git clone -q --no-local -b "$(git rev-parse --abbrev-ref HEAD)" . "$root/src/repo"
  mounts=(proc sys dev dev/pts src/shared)
  mount -t proc proc "$root/proc" && mount -t sysfs sys "$root/sys"
  mount --bind /dev "$root/dev" && mount --bind /dev/pts "$root/dev/pts"
  mount --bind -o ro "$PWD/../shared" "$root/src/shared"
  trap 'for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "$root/${mounts[i]}" || true; done' EXIT
  chroot "$root" /bin/bash -c 'cd /src/repo && scripts/test-aarch64.sh'
  exit
fi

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
# What the unpacked libraries below need and the packages above do not bring (oneDNN's OpenMP
# and OpenCL loaders); these sit beside the amd64 ones.
scripts/install-deps.sh libgomp1:arm64 ocl-icd-libopencl1:arm64

# XNNPACK's, pthreadpool's and oneDNN's arm64 packages conflict with the amd64 ones: their files are
# unpacked into build-aarch64/deps instead (see cmake/aarch64-linux-gnu.cmake), with the
# architecture-independent headers of XNNPACK and pthreadpool beside them.
scripts/install-deps.sh libxnnpack-dev libpthreadpool-dev
deps=$PWD/build-aarch64/deps
if [ ! -f "$deps/.unpacked" ]; then
  rm -rf "$deps" && mkdir -p "$deps/debs"
  (cd "$deps/debs" && apt-get download -qq libxnnpack0:arm64 libpthreadpool0:arm64 libcpuinfo0:arm64 \
    libdnnl2:arm64 libdnnl-dev:arm64)
  for deb in "$deps"/debs/*.deb; do dpkg-deb -x "$deb" "$deps"; done
  cp /usr/include/xnnpack.h /usr/include/pthreadpool.h "$deps/usr/include/"
  touch "$deps/.unpacked"
fi
export KX_AARCH64_DEPS=$deps
# Every library an unpacked one needs must be there or installed, or the programs that load them
# fail at start (test discovery first).
missing=()
for so in "$deps"/usr/lib/aarch64-linux-gnu/*.so.*; do
  [ -L "$so" ] && continue
  for lib in $(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    found=0
    for dir in "$deps/usr/lib/aarch64-linux-gnu" /usr/lib/aarch64-linux-gnu /lib/aarch64-linux-gnu; do
      [ -e "$dir/$lib" ] && found=1
    done
    [ $found -eq 1 ] || missing+=("$lib (needed by $(basename "$so"))")
  done
done
if [ ${#missing[@]} -gt 0 ]; then
  printf 'missing arm64 libraries: %s\n' "${missing[@]}"
  exit 1
fi

# Without arm64 image codecs the photo test reads gray copies the host decodes.
mkdir -p build build-aarch64
cmake -S . -B build -DKX_BUILD_TESTS=ON > build/configure.log 2>&1 || { cat build/configure.log; exit 1; }
cmake --build build -j "$jobs" --target kx_photo_cache
# One folder per set, as the sets share file names; the install test scans the sample.
for set in ../shared/testdata/photos/* samples; do
  [ -d "$set" ] && build/tests/decode/kx_photo_cache "$set" "build-aarch64/photos/$(basename "$set")"
done

cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DKX_BUILD_TESTS=ON \
  -DCMAKE_BUILD_TYPE=Release -DKX_PHOTO_CACHE="$PWD/build-aarch64/photos" -DKX_AARCH64_DEPS="$deps" \
  > build-aarch64/configure.log 2>&1 || { cat build-aarch64/configure.log; exit 1; }
cmake --build build-aarch64 -j "$jobs"
ctest --test-dir build-aarch64 -j "$jobs" --output-on-failure
# The Java binding's JNI library is cross-built too (its tests need a JVM, so they run on the host).
readelf -h build-aarch64/bindings/java/libkxscancode_jni.so | grep -q 'Machine:.*AArch64' ||
  { echo "libkxscancode_jni.so was not cross-built for arm64"; exit 1; }
