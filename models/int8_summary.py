#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""The kxbench tables of int8_figures.sh side by side: per set and reader the codes read
(correct pictures of a text set, codes read of a located set) and the median time, with every
vendor root of the run as a column, which 8-bit files read no fewer codes than the shipped
ones on every set, and the texts read where there is no code (falsepositives-1, no_code).
  /usr/bin/python3 models/int8_summary.py [build/int8-figures [ROOT ...]]   (ROOT: the first is the reference)

With --paired, the qualification of a model change (qualify.sh): the kxbench CSV files of two
vendor roots, picture by picture, for Process (engine) and ProcessExtended (engine-ext).
  /usr/bin/python3 models/int8_summary.py --paired FOLDER REFERENCE CANDIDATE
reads FOLDER/kxbench-REFERENCE-*.csv and FOLDER/kxbench-CANDIDATE-*.csv (the same benches) and
prints per set the pictures the candidate reads more codes of (won) and fewer (lost), and over
every set pooled the read-rate difference (the mean over the pictures of the share of their
codes read, candidate minus reference) with its 95 % interval; on the code-free sets
the texts read and the share of pictures with a box; and the verdict. A candidate qualifies
when, for both readers, the interval's lower bound is above -0.5 points, it reads no text on a
code-free set, and its share of code-free pictures with a box rises by at most 1 point."""
import csv
import glob
import math
import os
import sys

ROOTS = ("fp32", "int8", "int8-detect", "int8-resolution", "int8-codeclass", "int8-graphclass")
CODE_FREE = ("falsepositives-1", "no_code")
READERS = ("engine", "engine-ext")
LOWEST_DIFFERENCE = -0.5  # points, the interval's lower bound must be above it
MOST_BOX_RISE = 1.0       # points of code-free pictures with a box
Z95 = 1.959964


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


def read_csv(path):
	"""{(set, file, reader): (codes, codes read, false texts, regions)} of a kxbench CSV file; a
	text set's picture holds one code when it has a text, none when it has none, and a false text
	is a wrong one (another text, or any text where there is none)."""
	out = {}
	for row in csv.DictReader(open(path, newline="")):
		located = row["codes"] != ""
		codes = int(row["codes"]) if located else int(row["has_code"])
		read = int(row["codes_read"]) if located else int(row["outcome"] == "correct")
		false = int(row["false_texts"]) if located else int(row["outcome"] == "wrong")
		regions = int(row["regions"]) if row.get("regions") else 0
		out[(row["set"], row["file"], row["reader"])] = (codes, read, false, regions)
	return out


def pictures(folder, root):
	"""Every picture of a root's benches: {(bench, set, file, reader): record}."""
	out = {}
	for path in sorted(glob.glob(os.path.join(folder, "kxbench-%s-*.csv" % root))):
		bench = os.path.basename(path)[len("kxbench-%s-" % root):-len(".csv")]
		for key, record in read_csv(path).items():
			out[(bench,) + key] = record
	return out


def difference(pairs):
	"""The read-rate difference (candidate minus reference) and its 95 % interval, in points, over
	pairs of (codes, reference read, candidate read): each picture counts once, with the share of
	its codes read, so that a picture of many codes weighs as much as one of a single code."""
	if len(pairs) < 2:
		return 0.0, 0.0, 0.0
	d = [(b - a) / c for c, a, b in pairs]
	mean = sum(d) / len(d)
	half = Z95 * math.sqrt(sum((x - mean) ** 2 for x in d) / (len(d) - 1) / len(d))
	return 100 * mean, 100 * (mean - half), 100 * (mean + half)


def paired(folder, ref, cand):
	a, b = pictures(folder, ref), pictures(folder, cand)
	common = sorted(k for k in a if k in b and k[3] in READERS)
	if not common:
		sys.exit("no pictures of both %s and %s in %s" % (ref, cand, folder))
	print("%s against %s, picture by picture (%s)\n" % (cand, ref, folder))
	print("| bench | set | reader | pictures | codes | %s read | %s read | won | lost |" % (ref, cand))
	print("| --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: |")
	sets = sorted({k[:2] for k in common})
	for reader in READERS:
		for bench, name in sets:
			keys = [k for k in common if k[:2] == (bench, name) and k[3] == reader]
			if not keys or name in CODE_FREE:
				continue
			codes = sum(a[k][0] for k in keys)
			won = sum(b[k][1] > a[k][1] for k in keys)
			lost = sum(b[k][1] < a[k][1] for k in keys)
			print("| %s | %s | %s | %d | %d | %d | %d | %d | %d |" % (bench, name, reader, len(keys), codes,
				sum(a[k][1] for k in keys), sum(b[k][1] for k in keys), won, lost))
	verdict = []
	print()
	for reader in READERS:
		keys = [k for k in common if k[3] == reader and a[k][0] > 0]
		free = [k for k in common if k[3] == reader and k[1] in CODE_FREE]
		d, low, high = difference([(a[k][0], a[k][1], b[k][1]) for k in keys])
		won = sum(b[k][1] > a[k][1] for k in keys)
		lost = sum(b[k][1] < a[k][1] for k in keys)
		texts = sum(b[k][2] for k in free), sum(a[k][2] for k in free)
		boxes = [100.0 * sum(r[k][3] > 0 for k in free) / max(1, len(free)) for r in (a, b)]
		wrong = [sum(r[k][2] for k in keys) for r in (a, b)]
		print("%s: %d pictures with codes, %d codes; won %d, lost %d; read-rate difference %+.2f points "
		      "[%+.2f, %+.2f]; false texts %d (%s %d)" % (reader, len(keys), sum(a[k][0] for k in keys), won, lost,
		                                            d, low, high, wrong[1], ref, wrong[0]))
		print("%s: code-free pictures %d: texts %d (%s %d), with a box %.1f %% (%s %.1f %%)" % (
			reader, len(free), texts[0], ref, texts[1], boxes[1], ref, boxes[0]))
		if low <= LOWEST_DIFFERENCE:
			verdict.append("%s's lower bound %.2f is not above %.1f points" % (reader, low, LOWEST_DIFFERENCE))
		if texts[0]:
			verdict.append("%s reads %d texts on code-free pictures" % (reader, texts[0]))
		if boxes[1] - boxes[0] > MOST_BOX_RISE:
			verdict.append("%s's code-free pictures with a box rise by %.1f points" % (reader, boxes[1] - boxes[0]))
	print("\nverdict: %s" % ("qualifies" if not verdict else "does not qualify: " + "; ".join(verdict)))
	return 0 if not verdict else 1


def main():
	if len(sys.argv) == 5 and sys.argv[1] == "--paired":
		sys.exit(paired(*sys.argv[2:]))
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
