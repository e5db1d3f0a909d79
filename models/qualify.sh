#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Whether a model change qualifies: kxbench's Process (engine) and ProcessExtended with every
# option (engine-ext) on every set, once through each of two vendor roots, with the retry budget
# unlimited so that no count depends on how fast the machine was, then int8_summary.py --paired:
# won and lost pictures per set, the read-rate difference over every set pooled with its 95 %
# interval, texts and boxes on the code-free sets, the verdict (models/README.md, "Qualifying a
# model file"). The sets: the test photos as they are and framed at 1280 x 720, realqr, and the
# camera benchmark (build/camera/, made by camera_bench.py when missing).
#   models/qualify.sh REFERENCE_ROOT CANDIDATE_ROOT [OUT] [CPUS]
# OUT defaults to build/qualify, CPUS (comma-separated, the four benches of a root run side by
# side on them) to 2,3,4,5. The roots are vendor roots as vendor_root.sh and float_root.sh make
# them. Exits 0 when the candidate qualifies, 1 when it does not.
set -eu
[ $# -ge 2 ] || { sed -n '3,13p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
ref=$(cd "$1" && pwd)
cand=$(cd "$2" && pwd)
cd "$here/.."
. models/vendor_root.sh
out=${3:-build/qualify}
cpus=$(echo "${4:-2,3,4,5}" | tr ',' ' ')
mkdir -p "$out"
[ -f build/camera/truth.json ] || /usr/bin/python3 models/camera_bench.py build/camera > "$out/camera.log" 2>&1

# Four CPUs for the four benches of a root, the list given repeated as needed.
four=$(echo $cpus $cpus $cpus $cpus | cut -d' ' -f1-4)
readers="engine,engine-ext --retry-budget unlimited"
bench_sets "$out" reference "$ref" "$readers" "$four"
bench_sets "$out" candidate "$cand" "$readers" "$four"
status=0
/usr/bin/python3 models/int8_summary.py --paired "$out" reference candidate > "$out/verdict.md" || status=$?
cat "$out/verdict.md"
exit $status
