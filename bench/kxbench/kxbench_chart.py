#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Turns kxbench's per-picture CSV into a PNG bar chart per set and reader: pictures read
correctly (text sets) or codes read (located sets), and the median time per picture.

    bench/kxbench/kxbench_chart.py results.csv chart.png [title]

Needs Debian's python3-matplotlib (scripts/install-deps.sh python3-matplotlib)."""
import csv
import statistics
import sys
from collections import OrderedDict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


class Cell:
	"""One set and reader: what it read, of how many, and its times."""

	def __init__(self):
		self.read = 0
		self.of = 0
		self.ms = []


def load(path):
	"""(set, reader) -> Cell in the CSV's order, and the sets that are located."""
	table = OrderedDict()
	located = set()
	with open(path, newline="", encoding="utf-8") as f:
		for row in csv.DictReader(f):
			cell = table.setdefault((row["set"], row["reader"]), Cell())
			if row.get("codes_read"):
				located.add(row["set"])
				cell.read += int(row["codes_read"])
				cell.of += int(row["codes"])
			else:
				cell.read += row["outcome"] == "correct"
				cell.of += row["has_code"] == "1"
			cell.ms.append(float(row["ms"]))
	return table, located


def label(table, readers, reader, located):
	"""The reader, with its codes read over every located set."""
	if not located:
		return reader
	cells = [c for (s, r), c in table.items() if r == reader and s in located]
	return "%s: %d of %d codes" % (reader, sum(c.read for c in cells), sum(c.of for c in cells))


def main():
	if len(sys.argv) not in (3, 4):
		sys.exit(__doc__)
	table, located = load(sys.argv[1])
	sets = list(OrderedDict.fromkeys(s for s, _ in table))
	readers = list(OrderedDict.fromkeys(r for _, r in table))
	width = 0.8 / max(1, len(readers))
	medians = []
	size = (max(6, 0.22 * len(readers) * len(sets) + 2), 7)
	fig, (top, bottom) = plt.subplots(2, 1, figsize=size, sharex=True)
	for i, reader in enumerate(readers):
		xs = [k + (i - (len(readers) - 1) / 2) * width for k in range(len(sets))]
		cells = [table.get((s, reader), Cell()) for s in sets]
		bars = top.bar(xs, [c.read for c in cells], width, label=label(table, readers, reader, located))
		top.bar_label(bars, fontsize=6)
		median = [statistics.median(c.ms) if c.ms else 0 for c in cells]
		medians += [m for m in median if m > 0]
		bottom.bar(xs, median, width, label=reader)
	kinds = [name for name, present in (("pictures read correctly", len(located) < len(sets)), ("codes read", located)) if present]
	top.set_ylabel(" / ".join(kinds))
	bottom.set_ylabel("median ms per picture")
	if medians and max(medians) > 30 * min(medians):  # one slow reader would flatten the others
		bottom.set_yscale("log")
	ticks = []
	for s in sets:
		of = max(c.of for (cs, _), c in table.items() if cs == s)
		ticks.append("%s\n%d codes" % (s, of) if s in located else s)
	bottom.set_xticks(range(len(sets)), ticks, fontsize=8)
	top.legend(fontsize=8)
	top.set_title(sys.argv[3] if len(sys.argv) == 4 else "kxbench")
	fig.tight_layout()
	fig.savefig(sys.argv[2], dpi=80)


if __name__ == "__main__":
	main()
