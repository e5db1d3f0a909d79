#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Whether a model change qualifies: kxbench's Process (engine) and ProcessExtended with every
# option (engine-ext) on every set, once through each of two vendor roots, with the retry budget
# unlimited so that no count depends on how fast the machine was, then int8_summary.py --paired:
# won and lost pictures per set, the read-rate difference over every set pooled with its 95 %
# interval, texts and boxes on the code-free sets, the verdict (models/README.md, "Qualifying a
# model file"). The sets: the test photos as they are and framed at 1280 x 720, realqr, the
# camera benchmark (build/camera/, its linear and stacked subsets too) and 3,200 other frames of
# its subsets (build/camera-more/, camera_bench.py --n 400), both made when missing.
#   models/qualify.sh REFERENCE_ROOT CANDIDATE_ROOT [OUT] [CPUS]
# OUT defaults to build/qualify, CPUS (comma-separated, the five benches of a root run side by
# side on them) to 9,10,11,12. The roots are vendor roots as vendor_root.sh and float_root.sh make
# them. Exits 0 when the candidate qualifies, 1 when it does not.
set -eu
[ $# -ge 2 ] || { sed -n '3,13p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
ref=$(cd "$1" && pwd)
cand=$(cd "$2" && pwd)
cd "$here/.."
. models/vendor_root.sh
out=${3:-build/qualify}
cpus=$(echo "${4:-9,10,11,12}" | tr ',' ' ')
mkdir -p "$out"
[ -f build/camera/truth.json ] || /usr/bin/python3 models/camera_bench.py build/camera > "$out/camera.log" 2>&1
[ -f build/camera-more/truth.json ] ||
	/usr/bin/python3 models/camera_bench.py build/camera-more --n 400 > "$out/camera-more.log" 2>&1
# Benchmarks made before they had linear and stacked subsets get them.
[ -d build/camera/linear ] ||
	/usr/bin/python3 models/camera_bench.py build/camera --only linear,stacked > "$out/camera-bars.log" 2>&1
[ -d build/camera-more/linear ] ||
	/usr/bin/python3 models/camera_bench.py build/camera-more --n 400 --only linear,stacked > "$out/camera-more-bars.log" 2>&1

readers="engine,engine-ext --retry-budget unlimited"
benches="camera-more realqr camera framed photos"
for name in reference candidate; do
	root=$ref
	[ $name = candidate ] && root=$cand
	bench_sets "$out" $name "$root" "$readers" "$cpus" $benches
done
status=0
/usr/bin/python3 models/int8_summary.py --paired "$out" reference candidate > "$out/verdict.md" || status=$?
cat "$out/verdict.md"
exit $status
