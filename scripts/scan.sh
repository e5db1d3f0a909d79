#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The first thing to run: installs what is missing, builds the engine with its CPU adapter and
# models (Release, in build/), and scans the sample picture shipped in samples/.
# Arguments go to kxscan instead: scripts/scan.sh --json my-photo.jpg
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
mkdir -p build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > build/configure.log 2>&1 || { cat build/configure.log; exit 1; }
cmake --build build --target kxscan -j "$(nproc)" > build/build-kxscan.log 2>&1 || { tail -n 40 build/build-kxscan.log; exit 1; }

if [ $# -eq 0 ]; then
  set -- samples/sample.png
fi
exec build/tools/kxscan "$@"
