#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Every reader on the located photos of ../shared/testdata/realqr, one thread on one core,
# pictures as they are. Writes into build/realqr/: bench.md (the tables), bench.csv (per picture
# and reader), codes.csv (per code and reader), chart.png, and the codes one reader reads and
# the other misses: zxing-not-engine-ext.csv and engine-ext-not-zxing.csv.
#   bench/kxbench/realqr.sh [CPU]   (default CPU 2; build/bench/kxbench/kxbench must be built)
set -eu
cd "$(dirname "$0")/../.."
out=build/realqr
mkdir -p "$out"
KX_ADAPTER_THREADS=1 taskset -c "${1:-2}" build/bench/kxbench/kxbench --markdown --csv "$out/bench.csv" \
	--codes "$out/codes.csv" ../shared/testdata/realqr > "$out/bench.md" 2> "$out/bench.log"
bench/kxbench/kxbench_chart.py "$out/bench.csv" "$out/chart.png" "realqr: codes read, pictures as they are, one thread"

# Codes read by the first reader and missed by the second, in the sets' order.
only() {
	awk -F, -v a="$1" -v b="$2" 'NR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; print "set,file,code,x,y"; next }
		$col[a] == 1 && $col[b] == 0 { print $1 "," $2 "," $3 "," $4 "," $5 }' "$out/codes.csv"
}
only zxing engine-ext > "$out/zxing-not-engine-ext.csv"
only engine-ext zxing > "$out/engine-ext-not-zxing.csv"
for f in zxing-not-engine-ext engine-ext-not-zxing; do
	echo "$f, per set:"
	tail -n +2 "$out/$f.csv" | cut -d, -f1 | uniq -c
done
