#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Makes the shipped 8-bit model files again, from the float files they were made from (float_root
# in vendor_root.sh), with the commands and thread counts manifest.json records, into OUT (never
# over the shipped files), and prints each file's SHA-256 beside the shipped one's:
#   quantize.py       the post-training files (super-resolution, image and code classification)
#   qat.py detect     the quantization-aware detector (about 50 minutes with 4 threads)
#   models/int8_files.sh [OUT] [CPUS]   (default build/int8-files, CPUs 9-12)
# Needs the build (the adapter, kx_code_renderer).
set -eu
cd "$(dirname "$0")/.."
. models/vendor_root.sh
out=${1:-build/int8-files}
cpus=${2:-9-12}
py=/usr/bin/python3
mkdir -p "$out"
float=$(float_root "$out/float-root")/etc/KXscanCode

taskset -c "$cpus" $py models/quantize.py --models "$float" --out "$out/ptq" > "$out/quantize.log" 2>&1
KX_TRAIN_THREADS=4 KX_GEN_WORKERS=3 taskset -c "$cpus" $py models/qat.py detect --learn-scales 5e-4 \
	--source "$float/codeDetect_quantized.bin" --out "$out/qat-detect" --work "$out/qat-detect/work" \
	> "$out/qat-detect.log" 2>&1

for file in "$out/qat-detect/codeDetect_quantized.bin" "$out/ptq/codeResolution_quantized.bin" \
	"$out/ptq/graphClassify_quantized.bin" "$out/ptq/regionClassify_quantized.bin"; do
	name=$(basename "$file")
	echo "$name $(sha256sum < "$file" | cut -c1-16) made, $(sha256sum < "models/$name" | cut -c1-16) shipped"
done
