#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fine-tunes the shipped code classifier and detector with linear and stacked codes in their items
# (each plan's `bars` record), one after the other: the files land in DIR/work/bars/, the logs in
# DIR/codeclass.log and DIR/detect.log. The thread count is part of the command (models/README.md,
# "Same command, same file"): the shipped files were made with KX_TRAIN_THREADS=3 KX_GEN_WORKERS=2.
# Usage: models/train_bars.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { sed -n '3,7p' "$0" >&2; exit 2; }
dir=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export KX_TRAIN_THREADS=${KX_TRAIN_THREADS:-3} KX_GEN_WORKERS=${KX_GEN_WORKERS:-2} PYTHONHASHSEED=0
for key in codeclass detect; do
	/usr/bin/python3 "$here/train.py" "$key" --finetune bars --out "$dir" --work "$dir/work" --cache "$dir/cache" \
		> "$dir/$key.log" 2>&1
done
