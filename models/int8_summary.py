#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The kxbench tables of int8_figures.sh side by side: per set and reader the codes read
(correct pictures of a text set, codes read of a located set) and the median time, with every
vendor root of the run as a column, which 8-bit files read no fewer codes than the shipped
ones on every set, and the texts read where there is no code (falsepositives-1, no_code).
  /usr/bin/python3 models/int8_summary.py [build/int8-figures [ROOT ...]]   (ROOT: the first is the reference)"""
import glob
import os
import sys

ROOTS = ("fp32", "int8", "int8-detect", "int8-resolution", "int8-codeclass", "int8-graphclass")
CODE_FREE = ("falsepositives-1", "no_code")


def read_table(path):
	"""{(set, reader): (codes read, median ms, wrong or false texts)} of a kxbench Markdown file."""
	out, header = {}, None
	for line in open(path):
		cells = [c.strip() for c in line.strip().strip("|").split("|")]
		if len(cells) < 5:
			header = None
			continue
		if cells[0] == "set" and "reader" in cells:
			header = cells
			continue
		if header is None or cells[0].startswith("---") or len(cells) != len(header):
			continue
		row = dict(zip(header, cells))
		read = row.get("correct", row.get("codes read"))
		wrong = row.get("wrong", row.get("false texts", "0"))
		out[(row["set"], row["reader"])] = (int(read), float(row["median ms"]), int(wrong))
	return out


def main():
	folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "int8-figures")
	roots = sys.argv[2:] or ROOTS
	roots = [r for r in roots if glob.glob(os.path.join(folder, "kxbench-%s-*.md" % r))]
	ref = roots[0]
	fewer = {r: [] for r in roots}
	texts = {r: [] for r in roots}
	for bench in ("framed", "realqr", "camera"):
		tables = {r: read_table(os.path.join(folder, "kxbench-%s-%s.md" % (r, bench))) for r in roots}
		print("\n%s: codes read (median ms)\n" % bench)
		print("| set | reader | " + " | ".join(roots) + " |")
		print("| --- | --- |" + " ---: |" * len(roots))
		for key in tables[ref]:
			cells = []
			for r in roots:
				got = tables[r].get(key)
				cells.append("%d (%.2f)" % got[:2] if got else "")
				if got and key[1] != "zxing" and got[0] < tables[ref][key][0]:
					fewer[r].append("%s %s/%s %d < %d" % (bench, key[0], key[1], got[0], tables[ref][key][0]))
				if got and key[1] != "zxing" and key[0] in CODE_FREE and got[2]:
					texts[r].append("%s/%s %d" % (key[0], key[1], got[2]))
			print("| %s | %s | %s |" % (key[0], key[1], " | ".join(cells)))
	print()
	for r in roots[1:]:
		print("%s: %s" % (r, "no fewer codes on any set" if not fewer[r] else "fewer on " + "; ".join(fewer[r])))
	for r in roots:
		print("%s: %s" % (r, "no text without a code" if not texts[r] else "texts without a code on " + "; ".join(texts[r])))


if __name__ == "__main__":
	main()
