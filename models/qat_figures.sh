#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The quantization-aware 8-bit files (qat.py's output folder) against the shipped float files and
# the post-training ones (quantize.py's, in build/int8/), into build/qat-figures/:
#   eval-NAME-BACKEND.json   evaluate.py's held-out sets through the adapter (oneDNN, XNNPACK);
#                            NAME fp32 (models/), ptq (build/int8/), qat (the folder given, the
#                            other files from models/)
#   kxbench-ROOT-*.md/csv    engine (Process) and engine-ext (ProcessExtended) on the framed photo
#                            sets, realqr and the camera benchmark (build/camera/), once per vendor
#                            root: fp32, ptq-KEY and qat-KEY (that one 8-bit file, the other three shipped)
#   summary.md               int8_summary.py over those roots
# Needs the build with benchmarks (build/bench/kxbench/kxbench). The three benches of a root run side by
# side, each on a CPU of its own: give three different CPUs, as ProcessExtended retries its later
# regions only within a time budget, so a shared core could read fewer.
#   models/qat_figures.sh [QAT FOLDER] [CPUS]      (default build/qat-detect, CPUs 2,3,4)
set -eu
cd "$(dirname "$0")/.."
. models/vendor_root.sh
qat=${1:-build/qat-detect}
cpus=$(echo "${2:-2,3,4}" | tr ',' ' ')
out=build/qat-figures
py=/usr/bin/python3
mkdir -p "$out"

cpu() {
	echo "$cpus" | cut -d' ' -f"$1"
}

# The folder evaluate.py reads: the 8-bit files of qat, the shipped ones for the rest.
mixed=$out/models-qat
rm -rf "$mixed"
mkdir -p "$mixed"
cp models/*_quantized.bin "$mixed/"
cp "$qat"/*_quantized.bin "$mixed/"
for backend in onednn xnnpack; do
	for pair in fp32:models ptq:build/int8 qat:$mixed; do
		taskset -c "$(cpu 1)" $py models/evaluate.py --models "${pair#*:}" --backend "$backend" \
			--only detect,codeclass --json "$out/eval-${pair%%:*}-$backend.json" > /dev/null 2>&1
	done
done

[ -f build/camera/truth.json ] || $py models/camera_bench.py build/camera > "$out/camera.log" 2>&1

# bench NAME [FILE...]
bench() {
	name=$1
	shift
	dir=$(vendor_root "$out/root-$name" "$@")
	bench_sets "$out" "$name" "$PWD/$dir" engine,engine-ext "$cpus" framed realqr camera
}

roots=fp32
bench fp32
for file in "$qat"/*_quantized.bin; do
	base=$(basename "$file")
	key=$(echo "$base" | sed 's/_quantized.bin//; s/codeDetect/detect/; s/regionClassify/codeclass/')
	bench "ptq-$key" "build/int8/$base"
	bench "qat-$key" "$file"
	roots="$roots ptq-$key qat-$key"
done
# shellcheck disable=SC2086
$py models/int8_summary.py "$out" $roots > "$out/summary.md"
