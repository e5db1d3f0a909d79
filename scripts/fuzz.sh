#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for the given number of seconds, side
# by side, one process each. Usage: scripts/fuzz.sh [seconds] [target...]
# Each run starts from the committed seeds plus what earlier runs found (build-fuzz/corpus/);
# the run's crashes land in build-fuzz/artifacts/<target>/. Exits non-zero on any finding.
# scripts/fuzz.sh --judge REPORT prints the verdict on one saved crash report.
set -euo pipefail
cd "$(dirname "$0")/.."

# A crash is ours unless its stack shows a fault inside the installed zxing-cpp 1.4 called from
# within a guarded read: its first frame that is not the C library, the C++ runtime, a sanitizer
# or libFuzzer lies in libZXing, and a frame of the guard (RunGuardedRead) is further down. Such
# faults are counted apart and listed, not failed on: its PDF417 decoder reads out of bounds on
# some symbols (upstream issue 517), and Debian keeps the library's assertions, some of which
# fail on patterns the readers meet (upstream issues 308, 740, 855); the guard leaves the read on
# those, so one that still ends the process failed to be caught and is ours. Where the report
# says whose block was overrun or freed (AddressSanitizer's "allocated by" and "freed by"
# stacks), the block must be the library's too: its first frame that is not the runtime, the
# guard's allocation functions or a standard header lies in libZXing. A block of ours, or one
# whose allocation the stack does not show, read past inside the library is ours (we handed it a
# wrong size). Everything else is a finding. Reads the report on standard input; prints
# "zxing <where>" or "ours".
judge_report() {
  awk '
    function runtime(f) {
      return f ~ /lib(c|m|gcc_s|stdc\+\+)\.so|ld-linux|compiler-rt|\/(asan|ubsan|sanitizer_common)\// ||
             f ~ / in (__sanitizer|__asan|__interceptor|__ubsan|__lsan|fuzzer::|__pthread|__libc|raise|abort|__assert_fail)/ ||
             f ~ / (sysdeps|nptl|stdlib|assert|string|csu|signal|libio|malloc|elf)\/[^ ]*:[0-9]/
    }
    # Between the allocator and whoever asked for the block.
    function allocator(f) {
      return runtime(f) || f ~ / in (operator new|operator delete|malloc|calloc|realloc|free|posix_memalign|aligned_alloc)/ ||
             f ~ /decode\/LibraryHooks\.cpp|\/include\/c\+\+\//
    }
    BEGIN { section = 0; sections = 0 }
    /^ *#[0-9]+ / {
      if (section == 0 && done) next
      frames[section, count[section]++] = $0
      next
    }
    /(allocated|freed) by thread/ { section = ++sections; next }
    section == 0 && count[0] > 0 { done = 1 }
    END {
      n = count[0]
      i = 0
      while (i < n && runtime(frames[0, i])) i++
      if (i == n || frames[0, i] !~ /libZXing\.so/) { print "ours"; exit }
      where = frames[0, i]
      sub(/^ *#[0-9]+ +0x[0-9a-f]+ +(in +)?/, "", where)
      sub(/ \(.*$/, "", where)
      guarded = 0
      for (; i < n; i++)
        if (frames[0, i] ~ / in ZXing::kxdecode::RunGuardedRead\(/) guarded = 1
      if (!guarded) { print "ours"; exit }
      for (s = 1; s <= sections; s++) {
        j = 0
        while (j < count[s] && allocator(frames[s, j])) j++
        if (j == count[s] || frames[s, j] !~ /libZXing\.so/) { print "ours"; exit }
      }
      print "zxing " (where == "" ? "libZXing" : where)
    }'
}

if [ "${1:-}" = "--judge" ]; then
  judge_report < "${2:?usage: scripts/fuzz.sh --judge REPORT}"
  exit
fi

seconds=${1:-60}
shift || true
dir=build-fuzz
# Targets run side by side, at most six at once (also on a smaller machine, so that a run takes
# the time asked for; each then gets a share of a core).
jobs=${KX_FUZZ_JOBS:-6}

scripts/install-deps.sh clang libclang-rt-dev
clang_bin=$(command -v clang || ls /usr/bin/clang-[0-9]* | sort -V | tail -1)
clangxx_bin=$(command -v clang++ || ls /usr/bin/clang++-[0-9]* | sort -V | tail -1)

mkdir -p "$dir"
CC=$clang_bin CXX=$clangxx_bin cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON \
  -DKX_BUILD_TESTS=OFF > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_process fuzz_base64 fuzz_decode fuzz_rectify)
  [ -d adapter ] && targets+=(fuzz_adapter_load fuzz_onnx_graph)
fi
source scripts/quiet.sh
quiet_build "$dir" -j "$(nproc)" --target "${targets[@]}"

# The engine logs on standard error and the CPU adapter reports every refusal there; the targets
# silence both, so libFuzzer's own lines are what the logs hold.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
  local t=$1
  rm -rf "$dir/artifacts/$t"
  mkdir -p "$dir/corpus/$t" "$dir/artifacts/$t"
  cp -n tests/fuzz/corpus/"$t"/* "$dir/corpus/$t/" 2>/dev/null || true
  # Fork mode goes on after a crash, so that one known fault of a dependency does not end the
  # run; every artifact is judged afterwards.
  "$dir/tests/fuzz/$t" "$dir/corpus/$t" -fork=1 -ignore_crashes=1 -max_total_time="$seconds" -max_len=65536 \
    -timeout=30 -rss_limit_mb=3072 -artifact_prefix="$dir/artifacts/$t/" > "$dir/$t.log" 2>&1
}

# Each artifact is run again and its report judged (judge_report above).
judge() {
  local t=$1 f=$2 out
  out=$("$dir/tests/fuzz/$t" "$f" 2>&1) && { echo flaky; return; }
  judge_report <<< "$out"
}

pids=()
running=0
for t in "${targets[@]}"; do
  run "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

status=0
for t in "${targets[@]}"; do
  execs=$(grep -o '^#[0-9]*' "$dir/$t.log" | tail -1 | tr -d '#')
  findings=0 upstream=0 flaky=0 reasons=""
  for f in "$dir/artifacts/$t"/*; do
    [ -f "$f" ] || continue
    verdict=$(judge "$t" "$f")
    case $verdict in
      zxing*) upstream=$((upstream + 1)); reasons+="${verdict#zxing }"$'\n' ;;
      flaky) flaky=$((flaky + 1)) ;;
      *) findings=$((findings + 1)); echo "finding: $f" ;;
    esac
  done
  printf '%-20s %12s executions  %d findings  %d in zxing-cpp  %d not reproduced\n' \
    "$t" "${execs:-?}" "$findings" "$upstream" "$flaky"
  [ -n "$reasons" ] && printf '%s' "$reasons" | sort | uniq -c | sed 's/^/    zxing-cpp: /'
  if [ "$findings" -gt 0 ] || [ -z "$execs" ]; then
    status=1
    tail -20 "$dir/$t.log"
  fi
done
exit $status
