#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The first thing to run: installs what is missing, builds the engine with its CPU adapter and
# models (Release, in build/), and scans the sample picture shipped in samples/.
# Arguments go to kxscan instead, and name files from the folder it is run in:
#   scripts/scan.sh --json my-photo.jpg
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

source "$repo/scripts/quiet.sh"

"$repo/scripts/install-deps.sh"
# build/ is also test.sh's: the lock keeps the two from building it at once.
build_lock "$repo/build"
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release > "$repo/build/configure.log" 2>&1 ||
  { cat "$repo/build/configure.log"; exit 1; }
cmake --build "$repo/build" --target kxscan -j "$(nproc)" > "$repo/build/build-kxscan.log" 2>&1 ||
  { echo "build failed (whole output: $repo/build/build-kxscan.log):"; quiet_build_errors < "$repo/build/build-kxscan.log"; exit 1; }
build_unlock

if [ $# -eq 0 ]; then
  cd "$repo"
  set -- samples/sample.png
fi
exec "$repo/build/tools/kxscan" "$@"
