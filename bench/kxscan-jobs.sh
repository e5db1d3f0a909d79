#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# kxscan -j N over 1,000 real photos: the 443 pictures of ../shared/testdata/photos and realqr,
# linked three times over into build/jobs/photos/ (the first 1,000 links), every option (the default),
# each N run twice and the faster run kept. Prints a Markdown table of the wall time kxscan
# reports, the speed-up over -j 1, the processor time of kxscan and its workers (the cores it
# had: processor time over wall time) and which pictures' output differs from -j 1's, with the
# load of the machine before and after.
#   bench/kxscan-jobs.sh [CPUS [N...]]   (CPUS for taskset, "all" for no pinning; N: 1 2 4 8)
# build/tools/kxscan must be built (Release).
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=${1:-all}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- 1 2 4 8
out=build/jobs
bench/real-photos.sh "$out/photos"

pin() { if [ "$cpus" = all ]; then "$@"; else taskset -c "$cpus" "$@"; fi; }
seconds() { sed -n 's/^scanned .* in \([0-9.]*\) seconds$/\1/p' "$1"; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); photos: $(ls "$out/photos" | wc -l); cpus: $cpus"
echo
# The pictures whose lines differ from the first run's.
differing() {
	diff "$out/out-$1.txt" "$out/out-$2.txt" | sed -n 's/^[<>] \([^:]*\): .*/\1/p' | sed 's|.*/||' | sort -u | tr '\n' ' '
}

echo "| -j | seconds | photos a second | speed-up | processor seconds | cores used | output differs from -j $1's for |"
echo "| ---: | ---: | ---: | ---: | ---: | ---: | --- |"
base=
TIMEFORMAT='%U %S'
for jobs in "$@"; do
	best=
	for run in 1 2; do
		{ time KX_ADAPTER_THREADS=1 pin build/tools/kxscan -j "$jobs" "$out/photos" > "$out/out-$jobs.txt" \
			2> "$out/err-$jobs.txt" || true; } 2> "$out/time-$jobs.txt"
		s=$(seconds "$out/err-$jobs.txt")
		if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then
			best=$s
			cpu=$(awk '{ print $1 + $2 }' "$out/time-$jobs.txt")
		fi
	done
	[ -n "$base" ] || base=$best
	awk -v j="$jobs" -v s="$best" -v b="$base" -v c="$cpu" -v d="$(differing "$1" "$jobs")" \
		'BEGIN { printf "| %s | %.1f | %.1f | %.2f | %.1f | %.1f | %s |\n", j, s, 1000 / s, b / s, c, c / s, d == "" ? "none" : d }'
done
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
