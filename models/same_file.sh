#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs one train.py command from an empty cache and work folder and prints the SHA-256 of what it
# packed and the time it took: run it before and after a change to the training code, and the
# same command must give the same file.
# Usage: models/same_file.sh DIR KEY [train.py arguments, e.g. --quick or --finetune]
#   (4 torch threads and 4 generation workers unless KX_TRAIN_THREADS / KX_GEN_WORKERS say
#   otherwise; everything goes under DIR/KEY, the log to DIR/KEY.log)
set -euo pipefail
[ $# -ge 2 ] || { sed -n '3,8p' "$0" >&2; exit 2; }
dir=$1 key=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
out=$dir/$key
rm -rf "$out"
mkdir -p "$out"
start=$(date +%s)
KX_TRAIN_THREADS=${KX_TRAIN_THREADS:-4} KX_GEN_WORKERS=${KX_GEN_WORKERS:-4} PYTHONHASHSEED=0 \
	/usr/bin/python3 "$here/train.py" "$key" "$@" --out "$out" --work "$out/work" --cache "$out/cache" > "$dir/$key.log" 2>&1
seconds=$(( $(date +%s) - start ))
find "$out" -name '*.bin' -print0 | xargs -0 sha256sum
echo "$key: ${seconds} s"
