#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Links 1,000 real photos into the folder named (made afresh): the 443 pictures of
# ../shared/testdata/photos and realqr three times over, the first 1,000 links in name order.
# For the batch benchmarks (kxscan-jobs.sh, dask-workers.sh); run from the repository's root.
set -euo pipefail
folder=$1
rm -rf "$folder"
mkdir -p "$folder"
for copy in 1 2 3; do
	find ../shared/testdata/photos ../shared/testdata/realqr -type f \( -name '*.jpg' -o -name '*.png' -o -name '*.webp' \) |
		sort | while read -r f; do
			ln -s "$(realpath "$f")" "$folder/$copy-$(echo "${f#../shared/testdata/}" | tr / _)"
		done
done
ls "$folder" | sort | tail -n +1001 | while read -r f; do rm "$folder/$f"; done
