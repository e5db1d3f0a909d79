#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# bench_adapter on one pinned core, one thread per network, for one or more builds taken in
# turns (the order reversed every other round), so that a busy spell of the shared machine falls
# on all of them alike. Prints each build's median wall-clock time per network and backend over
# all its rounds, and its least CPU time.
# Usage: bench/adapter_compare.sh [--core N] [--rounds R] LABEL=BENCH_BINARY[:VENDOR_ROOT]...
# e.g. bench/adapter_compare.sh before=old/bench_adapter:old/vendor after=build/bench/bench_adapter
# Without a vendor root a binary opens the adapter and models of its own build.
set -euo pipefail

core=2
rounds=5
while [ $# -gt 0 ]; do
  case $1 in
    --core) core=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { sed -n '3,9p' "$0"; exit 2; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
builds=("$@")
for ((r = 0; r < rounds; ++r)); do
  # Every other round in the reverse order, so that none always runs first.
  order=("${builds[@]}")
  if ((r % 2)); then
    order=()
    for ((i = ${#builds[@]} - 1; i >= 0; --i)); do order+=("${builds[i]}"); done
  fi
  for build in "${order[@]}"; do
    label=${build%%=*}
    entry=${build#*=}
    binary=${entry%%:*}
    root=""
    [ "$entry" != "$binary" ] && root=${entry#*:}
    KX_VENDOR_ROOT=$root taskset -c "$core" "$binary" --benchmark_filter='threads:1/' \
      --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null | grep '^"BM_' >> "$out/$label.csv"
  done
done

# name, iterations, real_time, cpu_time, ...: per benchmark the median wall-clock time over the
# rounds, and the least CPU time, which a busy machine's preemptions do not inflate.
for build in "$@"; do
  label=${build%%=*}
  sort -t, -k1,1 -k3,3g "$out/$label.csv" | awk -F, -v label="$label" '
    function flush() {
      if (n) {
        m = n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
        printf "%-8s %-46s median %8.3f ms  least cpu %8.3f ms\n", label, name, m, c
      }
    }
    $1 != name { flush(); name = $1; n = 0; c = $4 + 0 }
    { t[++n] = $3; if ($4 + 0 < c) c = $4 + 0 }
    END { flush() }' | tr -d '"'
done
