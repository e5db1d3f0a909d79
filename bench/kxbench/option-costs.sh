#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# What each option of the extended scan gains and costs: engine-ext with each set of options on
# frames with and without codes, and with every option under other limits on the regions decoded
# in a frame and the time for their retries, on realqr's pictures with several codes. One thread
# on one core; one line per run into build/option-costs/costs.md.
#   bench/kxbench/option-costs.sh CAMERA_DIR [CPU]
# CAMERA_DIR: the frames of models/camera_bench.py (its no_code subset is the frames without a code).
set -eu
camera=$(realpath "${1:?usage: bench/kxbench/option-costs.sh CAMERA_DIR [CPU]}")
cpu=${2:-2}
cd "$(dirname "$0")/../.."
out=build/option-costs
mkdir -p "$out"
bench() { # name, then kxbench's arguments
	name=$1; shift
	KX_ADAPTER_THREADS=1 taskset -c "$cpu" build/bench/kxbench/kxbench --markdown --readers engine-ext "$@" > "$out/$name.md" 2> "$out/$name.log"
}
row() { # name, set: the set's engine-ext row
	grep -E "^\| $2 \| engine-ext \|" "$out/$1.md" | head -1 | sed "s/^/| $1 /"
}
for flags in all all,every-code all,large-codes all,hard-cases all,every-code,large-codes,hard-cases; do
	bench "flags-$flags-camera" --ext-flags "$flags" "$camera"
	bench "flags-$flags-framed" --ext-flags "$flags" --frame 1280x720 ../shared/testdata/photos/qrcode-2 \
		../shared/testdata/photos/falsepositives-1
done
for limit in "--max-regions 1" "--max-regions 4" "--max-regions 16" "--retry-budget -1" "--retry-budget 100"; do
	name=$(echo "limit$limit" | tr -d ' ')
	# shellcheck disable=SC2086 # the limit is two words
	bench "$name" $limit ../shared/testdata/realqr
done
bench limit-defaults ../shared/testdata/realqr
{
	echo "| run | set | reader | pictures | codes | correct or codes read | wrong or pictures read | missed or false texts | median ms | p95 ms |"
	echo "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
	for flags in all all,every-code all,large-codes all,hard-cases all,every-code,large-codes,hard-cases; do
		for set in all no_code; do row "flags-$flags-camera" "$set"; done
		for set in qrcode-2 falsepositives-1; do row "flags-$flags-framed" "$set"; done
	done
	for name in limit-defaults limit--max-regions1 limit--max-regions4 limit--max-regions16 limit--retry-budget-1 limit--retry-budget100; do
		row "$name" all
	done
} > "$out/costs.md"
cat "$out/costs.md"
