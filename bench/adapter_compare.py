#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""bench_adapter on one pinned core for several builds taken in turns, every network and backend
on one thread (or what --filter picks). Each round runs every build once, in reverse order every
other round, so that a busy spell of the shared machine falls on all of them alike. Prints per
benchmark each build's median wall-clock time and least CPU time over the rounds, and for every
build after the first the median over rounds of its time divided by the first build's in the
same round (builds run minutes apart see different loads; within a round they see the same).

Usage: bench/adapter_compare.py [--core N] [--rounds R] [--filter REGEX] LABEL=BENCH[:VENDOR_ROOT]...
e.g. bench/adapter_compare.py before=old/bench/bench_adapter:old/KXScanCode/vendor after=build/bench/bench_adapter
Without a vendor root a binary opens the adapter and models of its own build."""
import argparse
import csv
import io
import os
import statistics
import subprocess


def run(binary, root, core, pattern):
	env = dict(os.environ, KX_VENDOR_ROOT=root)
	out = subprocess.run(["taskset", "-c", str(core), binary, "--benchmark_filter=" + pattern,
	                      "--benchmark_min_time=0.5", "--benchmark_format=csv"],
	                     env=env, check=True, capture_output=True, text=True).stdout
	rows = csv.reader(io.StringIO(out[out.index("name,"):]))
	next(rows)
	return {r[0]: (float(r[2]), float(r[3])) for r in rows if r and not r[8]}


def main():
	parser = argparse.ArgumentParser()
	parser.add_argument("--core", type=int, default=2)
	parser.add_argument("--rounds", type=int, default=5)
	parser.add_argument("--filter", default="threads:1/")
	parser.add_argument("builds", nargs="+", help="LABEL=BENCH[:VENDOR_ROOT]")
	args = parser.parse_args()
	builds = []
	for entry in args.builds:
		label, rest = entry.split("=", 1)
		binary, _, root = rest.partition(":")
		builds.append((label, binary, root))
	rounds = []  # per round: label -> name -> (real, cpu)
	for r in range(args.rounds):
		results = {}
		for label, binary, root in (builds if r % 2 == 0 else builds[::-1]):
			results[label] = run(binary, root, args.core, args.filter)
		rounds.append(results)
	first = builds[0][0]
	for name in sorted(rounds[0][first]):
		print(name.replace("/real_time", ""))
		for label, _, _ in builds:
			real = [res[label][name][0] for res in rounds]
			cpu = [res[label][name][1] for res in rounds]
			line = "  %-8s median %8.3f ms  least cpu %8.3f ms" % (label, statistics.median(real), min(cpu))
			if label != first:
				ratio = statistics.median(res[label][name][0] / res[first][name][0] for res in rounds)
				line += "  %+5.1f %% against %s" % (100 * (ratio - 1), first)
			print(line)


if __name__ == "__main__":
	main()
