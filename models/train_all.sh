#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Retrains the four networks from scratch (fixed seeds) and packs the four model files here.
# Usage: models/train_all.sh [--quick] [--out DIR] [--work DIR] [--cache DIR]
#   (arguments go to every train.py; needs the built kx_code_renderer, see README.md)
# Logs go to models/work/*.log. All four train at once; threads and workers add up to about 18 cores
# (the detector's workers make its next epoch only part of the time). The thread counts are part
# of the result: the same counts give the same files.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p work
PY=/usr/bin/python3
export PYTHONHASHSEED=0

# Each trainer runs as its own process group (job control), so that ending the group also ends
# its data-generation workers.
set -m
groups=()
stop_trainers() {
	trap - EXIT INT TERM
	for g in "${groups[@]}"; do
		kill -TERM -- "-$g" 2>/dev/null || true
	done
	wait 2>/dev/null || true
}
trap stop_trainers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start=$(date +%s)
KX_TRAIN_THREADS=8 KX_GEN_WORKERS=3 $PY train.py detect "$@" > work/detect.log 2>&1 &
groups+=($!)
KX_TRAIN_THREADS=4 KX_GEN_WORKERS=3 $PY train.py graphclass "$@" > work/graphclass.log 2>&1 &
groups+=($!)
(
	for key in codeclass resolution; do
		KX_TRAIN_THREADS=3 KX_GEN_WORKERS=3 $PY train.py $key "$@" > work/$key.log 2>&1
	done
) &
groups+=($!)

# The first trainer to fail ends the script, and the trap the others.
for _ in "${groups[@]}"; do
	if ! wait -n; then
		echo "train_all: a trainer failed, see models/work/*.log" >&2
		exit 1
	fi
done
groups=()
echo "train_all: $(( $(date +%s) - start )) s"
