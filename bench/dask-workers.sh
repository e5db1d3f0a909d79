#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Dask recipe (bindings/python/examples/scan_with_dask.py) over 1,000 real photos on a local
# cluster of N worker processes (one thread each), the photos bench/real-photos.sh links into
# build/dask/photos/. Prints a Markdown table of the scan's time as the recipe reports it (from
# the first partition sent to the last result back), the photos a second and the speed-up over the
# first N by it, the wall time of the whole run (the cluster's start and stop included), its
# processor time (bash's time, the cluster's processes included) and the cores that makes over the
# wall time, and the pictures whose codes differ from the first N's run.
#   bench/dask-workers.sh [CPUS [N...]]   (CPUS for taskset, "all" for no pinning; N: 1 2 4)
# build/ must hold the Python package (a Release build).
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=${1:-all}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- 1 2 4
out=build/dask
mkdir -p "$out"
bench/real-photos.sh "$out/photos"
find "$PWD/$out/photos" -type l | sort > "$out/photos.txt"
pin() { if [ "$cpus" = all ]; then "$@"; else taskset -c "$cpus" "$@"; fi; }
codes() { python3 -c 'import json, sys
for line in open(sys.argv[1]):
    r = json.loads(line); print(r["path"], sorted((c["format"], c["text"]) for c in r["codes"]))' "$1" | sort; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); photos: $(wc -l < "$out/photos.txt"); cpus: $cpus"
echo
echo "| workers | scan seconds | photos a second | speed-up | run seconds | processor seconds | cores used | codes differ from $1 worker's for |"
echo "| ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |"
base=
TIMEFORMAT='%R %U %S'
for n in "$@"; do
	rm -f "$out/codes-$n.jsonl"
	{ time KX_ADAPTER_THREADS=1 PYTHONPATH=build/bindings/python pin /usr/bin/python3 \
		bindings/python/examples/scan_with_dask.py "$out/photos.txt" --out "$out/codes-$n.jsonl" --workers "$n" \
		2> "$out/err-$n.txt"; } 2> "$out/time-$n.txt"
	wall=$(awk '{ print $1 }' "$out/time-$n.txt")
	cpu=$(awk '{ print $2 + $3 }' "$out/time-$n.txt")
	s=$(sed -n 's/^scanned .* in \([0-9.]*\) seconds .*/\1/p' "$out/err-$n.txt")
	codes "$out/codes-$n.jsonl" > "$out/codes-$n.txt"
	[ -n "$base" ] || { base=$s; first=$n; }
	d=$( (diff "$out/codes-$first.txt" "$out/codes-$n.txt" || true) | sed -n 's/^[<>] \([^ ]*\) .*/\1/p' | sed 's|.*/||' | sort -u | tr '\n' ' ')
	awk -v n="$n" -v s="$s" -v b="$base" -v w="$wall" -v c="$cpu" -v d="$d" \
		'BEGIN { printf "| %s | %.1f | %.1f | %.2f | %.1f | %.1f | %.1f | %s |\n", n, s, 1000 / s, b / s, w, c, c / w, d == "" ? "none" : d }'
done
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
