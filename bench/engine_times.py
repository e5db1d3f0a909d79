#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Median times per picture of engine (Process), engine-ext (ProcessExtended, every option) and
zxing (zxing-cpp's ReadBarcodes) over kxbench rounds (engine_times.sh), with each engine reader's
ratio to zxing-cpp in the same round, then the median over the rounds, for: the framed qrcode-2
photos, the camera benchmark's frames with a code (its five code subsets together), and its
no_code frames.

Usage: bench/engine_times.py FOLDER   (FOLDER/round-N-framed.csv, FOLDER/round-N-camera.csv)"""
import csv
import glob
import os
import statistics
import sys

GROUPS = (
	("framed qrcode-2", "framed", lambda s: s == "qrcode-2"),
	("camera frames with a code", "camera", lambda s: s != "no_code"),
	("camera no_code", "camera", lambda s: s == "no_code"),
)
READERS = ("engine", "engine-ext", "zxing")


def medians(path, keep):
	"""{reader: median ms} over the pictures of the sets keep accepts."""
	times = {}
	for row in csv.DictReader(open(path, newline="")):
		if keep(row["set"]) and row["reader"] in READERS:
			times.setdefault(row["reader"], []).append(float(row["ms"]))
	return {r: statistics.median(t) for r, t in times.items()}


def main():
	folder = sys.argv[1] if len(sys.argv) > 1 else "build/engine-times"
	rounds = sorted({os.path.basename(p).split("-")[1] for p in glob.glob(os.path.join(folder, "round-*-*.csv"))})
	print("%d rounds; median over the rounds of each round's median ms (ratio to zxing-cpp in the same round)\n" % len(rounds))
	print("| frames | engine ms | / zxing | engine-ext ms | / zxing | zxing ms |")
	print("| --- | ---: | ---: | ---: | ---: | ---: |")
	for label, bench, keep in GROUPS:
		per_round = [medians(os.path.join(folder, "round-%s-%s.csv" % (r, bench)), keep) for r in rounds]
		cells = []
		for reader in ("engine", "engine-ext"):
			cells.append("%.2f" % statistics.median(m[reader] for m in per_round))
			cells.append("%.3f" % statistics.median(m[reader] / m["zxing"] for m in per_round))
		cells.append("%.2f" % statistics.median(m["zxing"] for m in per_round))
		print("| %s | %s |" % (label, " | ".join(cells)))


if __name__ == "__main__":
	main()
