#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Every reader on the linear and stacked codes, one thread on one core: the camera benchmark's
# linear and stacked subsets (models/camera_bench.py, made into build/symbologies/camera/ on the
# first run) and the shared EAN-13 and PDF417 photos, as they are and framed at 1280 x 720.
# Writes build/symbologies/{camera,photos,framed}.md (the tables) and .csv (per picture and reader).
#   bench/kxbench/symbologies.sh [CPU]   (default CPU 2; build/bench/kxbench/kxbench and the renderer must be built)
set -eu
cd "$(dirname "$0")/../.."
out=build/symbologies
cpu=${1:-2}
mkdir -p "$out"
[ -f "$out/camera/truth.json" ] ||
	taskset -c "$cpu" /usr/bin/python3 models/camera_bench.py "$out/camera" --only linear,stacked > "$out/camera.log"
bench() {
	name=$1
	shift
	KX_ADAPTER_THREADS=1 taskset -c "$cpu" build/bench/kxbench/kxbench --markdown --csv "$out/$name.csv" "$@" \
		> "$out/$name.md" 2> "$out/$name.log"
}
photos="../shared/testdata/photos/ean13-1 ../shared/testdata/photos/pdf417-1"
bench camera "$out/camera/linear" "$out/camera/stacked"
bench photos $photos
bench framed --frame 1280x720 $photos
cat "$out/camera.md" "$out/photos.md" "$out/framed.md"
