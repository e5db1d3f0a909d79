#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The 8-bit models' figures against the float ones, into build/int8-figures/:
#   quantize.py          the four version-2 files, in build/int8/
#   eval-*.json          evaluate.py's held-out sets through the adapter, fp32 and int8, on oneDNN
#                        and on XNNPACK
#   kxbench-ROOT-*.md/csv  the engine (Process and ProcessExtended; zxing-cpp beside the first two) on the framed photo sets, on
#                        realqr and on the camera benchmark (camera_bench.py's frames, made in
#                        build/camera/ when missing), once per vendor root: the shipped files
#                        (fp32), all four 8-bit files (int8), and each 8-bit file alone with the
#                        other three shipped (int8-KEY)
#   bench.txt            bench_adapter, every network and backend on one thread, fp32 and int8,
#                        ten rounds on one core (bench/adapter_compare.py)
# Needs the build with benchmarks (build/bench/kxbench/kxbench, build/bench/bench_adapter).
#   models/int8_figures.sh [CPU]      (default CPU 2)
set -eu
cd "$(dirname "$0")/.."
. models/vendor_root.sh
cpu=${1:-2}
out=build/int8-figures
py=/usr/bin/python3
mkdir -p "$out"

$py models/quantize.py --out build/int8 > "$out/quantize.log" 2>&1
for backend in onednn xnnpack; do
	for precision in fp32 int8; do
		models=models
		[ "$precision" = int8 ] && models=build/int8
		taskset -c "$cpu" $py models/evaluate.py --models "$models" --backend "$backend" \
			--only detect,codeclass,graphclass,resolution --json "$out/eval-$precision-$backend.json" > /dev/null 2>&1
	done
done

[ -f build/camera/truth.json ] || $py models/camera_bench.py build/camera > "$out/camera.log" 2>&1

# bench READERS NAME [8-BIT FILE...]
bench() {
	readers=$1
	name=$2
	shift 2
	files=
	for key in "$@"; do
		files="$files build/int8/$key"
	done
	# shellcheck disable=SC2086 # file names without spaces
	dir=$(vendor_root "$out/root-$name" $files)
	env="KX_VENDOR_ROOT=$PWD/$dir KX_ADAPTER_THREADS=1 KX_LOG=none"
	env $env taskset -c "$cpu" build/bench/kxbench/kxbench --readers "$readers" --markdown --frame 1280x720 \
		--csv "$out/kxbench-$name-framed.csv" ../shared/testdata/photos > "$out/kxbench-$name-framed.md"
	env $env taskset -c "$cpu" build/bench/kxbench/kxbench --readers "$readers" --markdown \
		--csv "$out/kxbench-$name-realqr.csv" ../shared/testdata/realqr > "$out/kxbench-$name-realqr.md"
	env $env taskset -c "$cpu" build/bench/kxbench/kxbench --readers "$readers" --markdown \
		--csv "$out/kxbench-$name-camera.csv" build/camera/nominal build/camera/small build/camera/perspective \
		build/camera/blur_noise build/camera/low_light build/camera/no_code > "$out/kxbench-$name-camera.md"
}

all=engine,engine-ext,zxing
bench $all fp32
bench $all int8 codeDetect_quantized.bin codeResolution_quantized.bin regionClassify_quantized.bin graphClassify_quantized.bin
bench engine,engine-ext int8-detect codeDetect_quantized.bin
bench engine,engine-ext int8-resolution codeResolution_quantized.bin
bench engine,engine-ext int8-codeclass regionClassify_quantized.bin
bench engine,engine-ext int8-graphclass graphClassify_quantized.bin

KX_INT8_MODELS=$PWD/build/int8 $py bench/adapter_compare.py --core "$cpu" --rounds 10 --filter 'threads:1/' \
	this=build/bench/bench_adapter > "$out/bench.txt"
