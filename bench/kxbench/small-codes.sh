#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# What the small-codes option gains and costs: engine-ext with every option and KX_SCAN_SMALL_CODES,
# without the option, and with it but no extra detector pass (--small-budget -1), beside zxing-cpp in
# the same run; on realqr, on the camera frames of models/camera_bench.py and on the generated photos
# of models/small_codes_bench.py (on which its settings were chosen). Then the detector's passes and
# times per realqr set, from kxscan --json. One thread on one core; tables into build/small-codes/.
#   bench/kxbench/small-codes.sh CAMERA_DIR GENERATED_DIR [CPU]
set -eu
camera=$(realpath "${1:?usage: bench/kxbench/small-codes.sh CAMERA_DIR GENERATED_DIR [CPU]}")
generated=$(realpath "${2:?usage: bench/kxbench/small-codes.sh CAMERA_DIR GENERATED_DIR [CPU]}")
cpu=${3:-2}
cd "$(dirname "$0")/../.."
out=build/small-codes
mkdir -p "$out"
without=all,every-code,large-codes,hard-cases
bench() { # name, then kxbench's arguments
	name=$1; shift
	KX_ADAPTER_THREADS=1 taskset -c "$cpu" build/bench/kxbench/kxbench --markdown --csv "$out/$name.csv" "$@" \
		> "$out/$name.md" 2> "$out/$name.log"
}
sets() { # the camera frames' subsets, without its figures
	for d in "$1"/*/; do printf '%s ' "${d%/}"; done
}
bench realqr --readers engine-ext,zxing --codes "$out/realqr-codes.csv" ../shared/testdata/realqr
bench realqr-without --readers engine-ext,zxing --ext-flags "$without" ../shared/testdata/realqr
bench realqr-no-passes --readers engine-ext --small-budget -1 ../shared/testdata/realqr
# shellcheck disable=SC2046 # one folder a subset
bench camera --readers engine-ext,zxing $(sets "$camera")
# shellcheck disable=SC2046
bench camera-without --readers engine-ext,zxing --ext-flags "$without" $(sets "$camera")
bench generated --readers engine-ext,zxing "$generated"
bench generated-without --readers engine-ext --ext-flags "$without" "$generated"
KX_ADAPTER_THREADS=1 taskset -c "$cpu" build/tools/kxscan --json ../shared/testdata/realqr > "$out/realqr.json" 2> /dev/null || true
python3 - "$out/realqr.json" > "$out/passes.md" <<'EOF'
import collections, json, statistics, sys
sets = collections.defaultdict(list)
for line in open(sys.argv[1]):
    d = json.loads(line)
    if "detectorPasses" in d:
        sets[d["input"].split("/")[-2]].append((d["detectorPasses"], d["location"]["detectTime"], d["regionCount"]))
print("| set | pictures | median passes | most passes | median detection ms | median regions |")
print("| --- | ---: | ---: | ---: | ---: | ---: |")
every = [v for vs in sets.values() for v in vs]
for name, v in sorted(sets.items()) + [("all", every)]:
    print("| %s | %d | %g | %d | %g | %g |" % (name, len(v), statistics.median(p for p, _, _ in v), max(p for p, _, _ in v),
                                            statistics.median(t for _, t, _ in v), statistics.median(r for _, _, r in v)))
EOF
cat "$out/passes.md"
