#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The scripts' quiet output and their build lock: QuietTest.sh REPO ctest|build|lock.
set -euo pipefail
source "$1/scripts/quiet.sh"
here=$(dirname "$0")

case $2 in
  ctest) # what passed goes; a failing test's whole output, the count and the failures stay
    diff <(quiet_ctest_filter < "$here/ctest-with-a-failure.log") "$here/ctest-with-a-failure.expected" ;;
  build) # the errors with their place and quoted source, and make's failures; not the progress
    diff <(quiet_build_errors < "$here/build-with-errors.log") "$here/build-with-errors.expected" ;;
  lock) # a second script waits for the first's lock, and gets it when the first ends
    dir=$(mktemp -d)
    trap 'kill "$holder" 2>/dev/null || true; rm -rf "$dir"' EXIT
    (build_lock "$dir/build" > /dev/null; touch "$dir/held"; exec sleep 600) &
    holder=$!
    until [ -e "$dir/held" ]; do sleep 0.05; done
    (build_lock "$dir/build"; echo got) > "$dir/second" &
    second=$!
    until grep -q "^waiting for another build in $dir/build$" "$dir/second"; do sleep 0.05; done
    grep -q got "$dir/second" && { echo "the second took a lock that was held"; exit 1; }
    kill "$holder"
    wait "$second"
    grep -q '^got$' "$dir/second" ;;
  *) echo "usage: QuietTest.sh REPO ctest|build|lock" >&2; exit 2 ;;
esac
