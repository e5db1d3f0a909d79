#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Turns kxsim's per-frame CSV into a PNG chart: per scene kind and reader, the median frames from
a code entering the view to its first read, the share of frames in view read after it, and the
median time per frame.

    bench/kxsim/kxsim_chart.py frames.csv chart.png [title]

Needs Debian's python3-matplotlib (scripts/install-deps.sh python3-matplotlib)."""
import csv
import math
import statistics
import sys
from collections import OrderedDict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def episodes(rows):
	"""(kind, reader) -> list of (frames to the first read or inf, held, held read), as kxsim counts them."""
	runs = OrderedDict()
	for row in rows:
		runs.setdefault((row["reader"], row["clip"], row["segment"]), []).append(row)
	out = OrderedDict()
	for (reader, _, _), frames in runs.items():
		enter = first = None
		for r in frames:
			if enter is None and r["in_view"] == "1":
				enter = int(r["frame"])
			if first is None and r["correct"] == "1":
				first = int(r["frame"])
				enter = first if enter is None else enter
		if enter is None:
			continue
		held = [r for r in frames if first is not None and int(r["frame"]) > first and r["in_view"] == "1"]
		to_read = max(0, first - enter) if first is not None else math.inf
		out.setdefault((frames[0]["kind"], reader), []).append((to_read, len(held), sum(r["correct"] == "1" for r in held)))
	return out


def main():
	if len(sys.argv) not in (3, 4):
		sys.exit(__doc__)
	with open(sys.argv[1], newline="", encoding="utf-8") as f:
		rows = list(csv.DictReader(f))
	found = episodes(rows)
	times = OrderedDict()
	for r in rows:
		times.setdefault((r["kind"], r["reader"]), []).append(float(r["ms"]))
	kinds = list(OrderedDict.fromkeys(k for k, _ in times))
	readers = list(OrderedDict.fromkeys(r for _, r in times))
	width = 0.8 / max(1, len(readers))
	fig, axes = plt.subplots(3, 1, figsize=(max(8, 1.9 * len(kinds) + 3), 10), sharex=True)
	for i, reader in enumerate(readers):
		xs = [k + (i - (len(readers) - 1) / 2) * width for k in range(len(kinds))]
		first, share, ms = [], [], []
		for kind in kinds:
			eps = found.get((kind, reader), [])
			median = statistics.median([e[0] for e in eps]) if eps else math.inf
			first.append(median if math.isfinite(median) else 0)
			held = sum(e[1] for e in eps)
			share.append(100.0 * sum(e[2] for e in eps) / held if held else 0)
			ms.append(statistics.median(times[(kind, reader)]))
		axes[0].bar(xs, first, width, label=reader)
		axes[1].bar(xs, share, width, label=reader)
		axes[2].bar(xs, ms, width, label=reader)
	axes[0].set_ylabel("median frames to the first read")
	axes[1].set_ylabel("% of frames in view read after it")
	axes[2].set_ylabel("median ms per frame")
	axes[2].set_xticks(range(len(kinds)), kinds)
	axes[0].legend(ncol=3, fontsize=8)
	axes[0].set_title(sys.argv[3] if len(sys.argv) == 4 else "kxsim")
	fig.tight_layout()
	fig.savefig(sys.argv[2], dpi=100)


if __name__ == "__main__":
	main()
