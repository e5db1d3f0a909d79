# SPDX-License-Identifier: Apache-2.0
# Cross build for 64-bit Arm with Debian's cross compiler and the arm64 packages of the
# dependencies (dpkg --add-architecture arm64). Programs run under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# libopencv-dev:arm64 cannot sit beside the amd64 one, so OpenCV's own package file is missing;
# a small one in cmake/aarch64 names the arm64 libraries. ZXing and GoogleTest bring theirs.
set(OpenCV_DIR ${CMAKE_CURRENT_LIST_DIR}/aarch64 CACHE PATH "")
set(ZXing_DIR /usr/lib/aarch64-linux-gnu/cmake/ZXing CACHE PATH "")
set(GTest_DIR /usr/lib/aarch64-linux-gnu/cmake/GTest CACHE PATH "")

# Nor can the arm64 packages of XNNPACK, its thread pool and oneDNN: scripts/test-aarch64.sh unpacks
# them (with the headers they need) into a folder named by KX_AARCH64_DEPS, searched like a
# second root; the programs find their libraries there under qemu.
if(NOT KX_AARCH64_DEPS)
  set(KX_AARCH64_DEPS "$ENV{KX_AARCH64_DEPS}" CACHE PATH "Unpacked arm64 packages of the adapter's backends")
endif()
if(KX_AARCH64_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KX_AARCH64_DEPS})
  # XNNPACK's own dependency (cpuinfo) is found there too when linking.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${KX_AARCH64_DEPS}/usr/lib/aarch64-linux-gnu")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${KX_AARCH64_DEPS}/usr/lib/aarch64-linux-gnu")
endif()

# The arm64 libc of the multiarch packages (libc6:arm64, under /), not the cross compiler's copy
# in /usr/aarch64-linux-gnu: with that one qemu-user 7.2 spins forever at the first new thread.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/)
if(KX_AARCH64_DEPS)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${KX_AARCH64_DEPS}/usr/lib/aarch64-linux-gnu)
endif()
