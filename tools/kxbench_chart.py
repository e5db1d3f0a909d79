#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Turns kxbench's per-picture CSV into a PNG bar chart: pictures read correctly and median
time per picture, per set and reader.

    tools/kxbench_chart.py results.csv chart.png [title]

Needs Debian's python3-matplotlib (scripts/install-deps.sh python3-matplotlib)."""
import csv
import statistics
import sys
from collections import OrderedDict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def load(path):
	"""(set, reader) -> [correct count, times], keeping the CSV's order."""
	table = OrderedDict()
	with open(path, newline="", encoding="utf-8") as f:
		for row in csv.DictReader(f):
			entry = table.setdefault((row["set"], row["reader"]), [0, []])
			entry[0] += row["outcome"] == "correct"
			entry[1].append(float(row["ms"]))
	return table


def main():
	if len(sys.argv) not in (3, 4):
		sys.exit(__doc__)
	table = load(sys.argv[1])
	sets = list(OrderedDict.fromkeys(s for s, _ in table))
	readers = list(OrderedDict.fromkeys(r for _, r in table))
	width = 0.8 / max(1, len(readers))
	fig, (top, bottom) = plt.subplots(2, 1, figsize=(max(6, 1.6 * len(sets) + 3), 7), sharex=True)
	for i, reader in enumerate(readers):
		xs = [k + (i - (len(readers) - 1) / 2) * width for k in range(len(sets))]
		correct = [table.get((s, reader), [0, [0]])[0] for s in sets]
		median = [statistics.median(table.get((s, reader), [0, [0]])[1]) for s in sets]
		bars = top.bar(xs, correct, width, label=reader)
		top.bar_label(bars, fontsize=7)
		bottom.bar(xs, median, width, label=reader)
	top.set_ylabel("pictures read correctly")
	bottom.set_ylabel("median ms per picture")
	bottom.set_xticks(range(len(sets)), sets)
	top.legend()
	top.set_title(sys.argv[3] if len(sys.argv) == 4 else "kxbench")
	fig.tight_layout()
	fig.savefig(sys.argv[2], dpi=100)


if __name__ == "__main__":
	main()
