#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The engine's time per picture against zxing-cpp's in the same kxbench runs: ROUNDS rounds of the
# framed test photos and of the camera benchmark (build/camera/, made by camera_bench.py when
# missing), Process, ProcessExtended with every option and zxing-cpp, one thread pinned to CPU,
# timed by CPU time (a loaded machine preempts a pinned core too),
# then bench/engine_times.py over the rounds. With a vendor root, its adapter and models.
#   bench/engine_times.sh [CPU] [ROUNDS] [VENDOR_ROOT]   (default CPU 2, 3 rounds, the build's root)
# Writes build/engine-times/round-N-{framed,camera}.csv and times.md.
set -eu
cd "$(dirname "$0")/.."
cpu=${1:-2}
rounds=${2:-3}
out=build/engine-times
mkdir -p "$out"
rm -f "$out"/round-*.csv
[ -f build/camera/truth.json ] || /usr/bin/python3 models/camera_bench.py build/camera > "$out/camera.log" 2>&1
root=
[ $# -ge 3 ] && root="KX_VENDOR_ROOT=$(cd "$3" && pwd)"
kx="build/bench/kxbench/kxbench --cpu-time --readers engine,engine-ext,zxing"
for r in $(seq 1 "$rounds"); do
	env $root KX_ADAPTER_THREADS=1 KX_LOG=none taskset -c "$cpu" $kx --frame 1280x720 \
		--csv "$out/round-$r-framed.csv" ../shared/testdata/photos > /dev/null 2>&1
	env $root KX_ADAPTER_THREADS=1 KX_LOG=none taskset -c "$cpu" $kx --csv "$out/round-$r-camera.csv" \
		build/camera/nominal build/camera/small build/camera/perspective build/camera/blur_noise \
		build/camera/low_light build/camera/no_code > /dev/null 2>&1
done
/usr/bin/python3 bench/engine_times.py "$out" | tee "$out/times.md"
