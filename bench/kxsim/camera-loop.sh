#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds kxsim, runs every clip through the default readers (one thread, a few minutes) and
# charts the result: BUILD/kxsim.md (the tables), BUILD/kxsim.csv (per frame), docs/camera-loop.png.
#   bench/kxsim/camera-loop.sh [BUILD]      (BUILD: the build folder, build by default)
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" -j8 --target kxsim
"$build/bench/kxsim/kxsim" --markdown --csv "$build/kxsim.csv" > "$build/kxsim.md"
if /usr/bin/python3 -c "import matplotlib" 2> /dev/null; then
	bench/kxsim/kxsim_chart.py "$build/kxsim.csv" docs/camera-loop.png "camera loop: every clip, 1280 x 720, one thread"
else
	echo "no chart: python3-matplotlib is missing" >&2
fi
cat "$build/kxsim.md"
