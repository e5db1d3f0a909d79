# SPDX-License-Identifier: Apache-2.0
"""The paired qualification of int8_summary.py on small made-up kxbench files: python3 -m unittest
models/test_summary.py (CTest runs it as models_summary)."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import int8_summary  # noqa: E402

HEADER = "set,file,reader,has_code,outcome,ms,codes,codes_read,false_texts,aborted,regions\n"


def text_row(name, picture, reader, read, regions=1):
	return "%s,%s,%s,1,%s,1.0,,,,0,%d\n" % (name, picture, reader, "correct" if read else "missed", regions)


def free_row(picture, reader, text=False, box=False):
	return "no_code,%s,%s,0,%s,1.0,,,,0,%d\n" % (picture, reader, "wrong" if text else "none", int(box))


def located_row(picture, reader, codes, read):
	return "lots,%s,%s,1,correct,1.0,%d,%d,0,0,1\n" % (picture, reader, codes, read)


class Bench:
	"""One bench of a root: 1,000 one-code pictures of which `lost` are not read, 100 code-free
	ones of which `texts` give a text and `boxes` a box."""

	def __init__(self, lost=0, won=0, texts=0, boxes=0):
		self.lost, self.won, self.texts, self.boxes = lost, won, texts, boxes

	def rows(self):
		out = HEADER
		for reader in int8_summary.READERS:
			for i in range(1000):
				# The first 900 read in every root; the next 50 only where not lost, the last 50 only where won.
				read = i < 900 or (i < 950 and i - 900 >= self.lost) or (i >= 950 and i - 950 < self.won)
				out += text_row("camera-%d" % (i % 5), "p%d.png" % i, reader, read)
			for i in range(100):
				out += free_row("f%d.png" % i, reader, text=i < self.texts, box=i < 10 + self.boxes)
		return out


def verdict(reference, candidate):
	with tempfile.TemporaryDirectory() as folder:
		for name, bench in (("ref", reference), ("cand", candidate)):
			with open(os.path.join(folder, "kxbench-%s-camera.csv" % name), "w") as f:
				f.write(bench.rows())
		out = io.StringIO()
		with contextlib.redirect_stdout(out):
			status = int8_summary.paired(folder, "ref", "cand")
	return status, out.getvalue()


class PairedRule(unittest.TestCase):
	def test_the_same_root_qualifies(self):
		status, out = verdict(Bench(), Bench())
		self.assertEqual(status, 0, out)
		self.assertIn("won 0, lost 0; read-rate difference +0.00 points", out)

	def test_each_condition_decides(self):
		cases = [
			("two lost of a thousand", Bench(lost=2), 0, None),
			("six lost: the interval reaches below -0.5 points", Bench(lost=6), 1, "lower bound"),
			("three lost, three won", Bench(lost=3, won=3), 0, None),
			("six lost, six won: no difference, but too many pictures change", Bench(lost=6, won=6), 1, "lower bound"),
			("a text where there is no code", Bench(texts=1), 1, "texts on code-free pictures"),
			("one more code-free box in a hundred", Bench(boxes=1), 0, None),
			("two more", Bench(boxes=2), 1, "with a box rise by 2.0 points"),
		]
		for name, candidate, want, reason in cases:
			status, out = verdict(Bench(), candidate)
			self.assertEqual(status, want, name + "\n" + out)
			if reason:
				self.assertIn(reason, out, name)

	def test_won_and_lost_per_set(self):
		_, out = verdict(Bench(), Bench(lost=3, won=1))
		# Pictures 900-902 are lost (sets camera-0, 1, 2), 950 won (camera-0).
		self.assertIn("| camera | camera-0 | engine | 200 | 200 | 190 | 190 | 1 | 1 |", out)
		self.assertIn("| camera | camera-1 | engine-ext | 200 | 200 | 190 | 189 | 0 | 1 |", out)

	def test_each_picture_counts_once(self):
		# A picture of a hundred codes of which the candidate reads ten more weighs what a picture
		# of one code does: shares 0.1 and 0 and -1 -> mean -0.3.
		d, low, high = int8_summary.difference([(100, 50, 60), (1, 1, 1), (1, 1, 0)])
		self.assertAlmostEqual(d, -30.0)
		spread = ((0.1 + 0.3) ** 2 + 0.3 ** 2 + (1 - 0.3) ** 2) / 2
		half = 100 * int8_summary.Z95 * (spread / 3) ** 0.5
		self.assertAlmostEqual(low, -30.0 - half)
		self.assertAlmostEqual(high, -30.0 + half)


if __name__ == "__main__":
	unittest.main()
