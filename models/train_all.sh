#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Retrains the four networks from scratch (fixed seeds) and packs the four model files here.
# Usage: models/train_all.sh [--quick]   (needs the built kx_code_renderer, see README.md)
# Logs go to models/work/*.log. All four train at once; threads and workers add up to about 18 cores
# (the detector's workers make its next epoch only part of the time).
set -e
cd "$(dirname "$0")"
mkdir -p work
PY=/usr/bin/python3
start=$(date +%s)
KX_TRAIN_THREADS=8 KX_GEN_WORKERS=3 $PY train.py detect "$@" > work/detect.log 2>&1 &
det=$!
KX_TRAIN_THREADS=4 KX_GEN_WORKERS=3 $PY train.py graphclass "$@" > work/graphclass.log 2>&1 &
graph=$!
for key in codeclass resolution; do
	KX_TRAIN_THREADS=3 KX_GEN_WORKERS=3 $PY train.py $key "$@" > work/$key.log 2>&1
done
wait $det
wait $graph
echo "train_all: $(( $(date +%s) - start )) s"
