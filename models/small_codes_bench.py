#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Photos of small and packed QR codes, for choosing how the extended scan detects at several
scales: sheets of labels in a grid, sheets packed with smaller ones, small codes scattered beside
a larger one, a few small codes alone, and pictures without a code; photo-sized (1440 x 1920 either way round, some 1920 x 1080).

  python3 models/small_codes_bench.py OUTDIR [--n 40]

Writes OUTDIR/SUBSET/NAME.jpg (gray, quality 90) with a corner file NAME.txt beside it as kxbench
reads located sets: a comment line, "SETS", then each code's four corners. Seeds 501 to 505:
never used for training."""
import argparse
import os
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import symbols  # noqa: E402
import synth  # noqa: E402

SHAPES = ((1920, 1440), (1440, 1920), (1080, 1920))
SHAPE_WEIGHTS = (0.45, 0.4, 0.15)
SUBSETS = {"sheets": 501, "scattered": 502, "small": 503, "no_code": 504, "packed": 505}


def texts_and_modules(rng, n):
	"""n QR module matrices of short texts (versions 1 to about 6, as labels carry)."""
	texts = ["".join(rng.choice(list(symbols.ALPHABET), int(rng.integers(4, 60)))).strip() or "X" for _ in range(n)]
	return [m for m in symbols.render([("QRCode", t) for t in texts]) if m is not None]


def sheet_image(rng, pool, rows, cols, cell):
	"""A sheet of paper (reflectance) with rows x cols codes in cells of `cell` pixels, and each
	code's corners in sheet pixels."""
	margin = int(cell * rng.uniform(0.3, 0.8))
	h, w = rows * cell + 2 * margin, cols * cell + 2 * margin
	paper = float(rng.uniform(0.75, 1.0))
	img = np.full((h, w), paper, np.float32)
	corners = []
	fill = rng.uniform(0.5, 0.75)
	for r in range(rows):
		for c in range(cols):
			m = pool[int(rng.integers(len(pool)))]
			s = int(cell * fill)
			k = int(np.ceil(s / m.shape[1])) + 1
			sym = cv2.resize(m.astype(np.float32), None, fx=k, fy=k, interpolation=cv2.INTER_NEAREST)
			sym = cv2.resize(sym, (s, s), interpolation=cv2.INTER_AREA)
			x = margin + c * cell + (cell - s) // 2
			y = margin + r * cell + (cell - s) // 2
			img[y:y + s, x:x + s] = np.where(sym > 0.5, paper, rng.uniform(0.02, 0.2))
			corners.append(np.float32([[x, y], [x + s, y], [x + s, y + s], [x, y + s]]))
	return img, corners


def place_sheet(rng, img, sheet, centre, side, taken):
	"""Warps the sheet onto img with its longer side about `side` pixels, turned and in perspective;
	returns the homography, or None when it would cover a sheet already placed."""
	h, w = sheet.shape
	k = side / max(h, w)
	a = rng.uniform(-0.5, 0.5) + (np.pi / 2 if rng.random() < 0.2 else 0.0)
	rot = np.float32([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
	src = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
	dst = ((src - [w / 2, h / 2]) * k) @ rot.T
	dst = synth.tilt_corners(rng, dst, np.zeros(2), rng.uniform(0, 0.6), rng.uniform(2.0, 4.0) * side)
	dst = dst + rng.uniform(-0.04, 0.04, dst.shape).astype(np.float32) * side + np.float32(centre)
	mask = np.zeros(img.shape, np.uint8)
	cv2.fillConvexPoly(mask, dst.astype(np.int32), 1)
	if (mask & taken).any():
		return None
	taken |= mask
	M = cv2.getPerspectiveTransform(src, dst.astype(np.float32))
	warped = cv2.warpPerspective(sheet, M, img.shape[::-1], flags=cv2.INTER_AREA)
	cover = cv2.warpPerspective(np.ones_like(sheet), M, img.shape[::-1], flags=cv2.INTER_LINEAR)
	img[:] = img * (1 - cover) + warped * cover
	return M


def sheets(rng, img, pool, packed=False):
	"""Sheets of labels; packed: two or three sheets of 12 to 20 codes of 40 to 80 pixels."""
	fh, fw = img.shape
	taken = np.zeros(img.shape, np.uint8)
	out = []
	for _ in range(int(rng.integers(2, 4)) if packed else int(rng.integers(1, 4))):
		rows, cols = (int(rng.integers(4, 6)), int(rng.integers(3, 5))) if packed else \
			(int(rng.integers(2, 7)), int(rng.integers(2, 5)))
		cell = int((rng.uniform(55, 100) if packed else rng.uniform(60, 130)) / rng.uniform(0.75, 1.0))
		sheet, corners = sheet_image(rng, pool, rows, cols, cell)
		side = max(sheet.shape) * rng.uniform(0.8, 1.1)
		for _try in range(6):
			centre = (rng.uniform(0.3, 0.7) * fw, rng.uniform(0.3, 0.7) * fh)
			M = place_sheet(rng, img, sheet, centre, side, taken)
			if M is not None:
				out += [cv2.perspectiveTransform(c.reshape(-1, 1, 2), M).reshape(-1, 2) for c in corners]
				break
	return out


def scattered(rng, img, pool, sides, count):
	"""count codes with sides drawn from sides (one range, or one per code), kept apart."""
	fh, fw = img.shape
	out, boxes = [], []
	for i in range(count):
		side = float(rng.uniform(*(sides[i] if isinstance(sides[0], tuple) else sides)))
		for _try in range(20):
			centre = (rng.uniform(0.08, 0.92) * fw, rng.uniform(0.08, 0.92) * fh)
			r = 0.8 * side
			box = (centre[0] - r, centre[1] - r, centre[0] + r, centre[1] + r)
			if box[0] < 0 or box[1] < 0 or box[2] > fw or box[3] > fh:
				continue
			if any(not (box[2] < b[0] or b[2] < box[0] or box[3] < b[1] or b[3] < box[1]) for b in boxes):
				continue
			m = pool[int(rng.integers(len(pool)))]
			k = int(np.ceil(side / m.shape[1])) + 1
			sym, outline = symbols.blown_up(m, k, int(rng.integers(2, 5)))
			pts, _ = synth.place_symbol(rng, img, sym, outline, centre, side, persp=0.05,
			                            tilt=rng.uniform(0, 0.5), distance=rng.uniform(3.0, 6.0) * side)
			boxes.append(box)
			out.append(pts)
			break
	return out


def make_picture(rng, name, pool):
	h, w = SHAPES[int(rng.choice(len(SHAPES), p=SHAPE_WEIGHTS))]
	img = synth.background(rng, h, w)
	if name in ("sheets", "packed"):
		codes = sheets(rng, img, pool, name == "packed")
	elif name == "scattered":
		n = int(rng.integers(2, 7))
		codes = scattered(rng, img, pool, [(150.0, 420.0)] + [(45.0, 110.0)] * n, n + 1)
	elif name == "small":
		codes = scattered(rng, img, pool, (40.0, 100.0), int(rng.integers(1, 4)))
	else:
		codes = []
		if rng.random() < 0.5:  # an empty sheet with print on it
			sheet = np.full((int(rng.integers(300, 700)), int(rng.integers(300, 700))), 0.9, np.float32)
			synth._draw_text(rng, sheet, int(rng.integers(3, 12)))
			place_sheet(rng, img, sheet, (w / 2, h / 2), max(sheet.shape), np.zeros(img.shape, np.uint8))
	# A code the frame cuts is no code to read.
	codes = [c for c in codes if c.min() >= 2 and (c[:, 0].max() <= w - 2) and (c[:, 1].max() <= h - 2)]
	frame = synth.camera_model(rng, img, 2.0, gain=float(rng.uniform(0.5, 1.1)), defocus=float(rng.uniform(0, 0.3)),
	                           motion=0.0)
	return frame, codes


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("out")
	ap.add_argument("--n", type=int, default=40, help="pictures per subset")
	a = ap.parse_args()
	for name, seed in SUBSETS.items():
		rng = np.random.default_rng(seed)
		pool = texts_and_modules(rng, 200)
		folder = os.path.join(a.out, name)
		os.makedirs(folder, exist_ok=True)
		total = 0
		for i in range(a.n):
			frame, codes = make_picture(rng, name, pool)
			stem = os.path.join(folder, "%s%03d" % (name, i))
			cv2.imwrite(stem + ".jpg", frame, [cv2.IMWRITE_JPEG_QUALITY, 90])
			if name == "no_code":
				continue
			with open(stem + ".txt", "w") as f:
				f.write("# the four corners of each QR code in this picture, in pixels: x1 y1 x2 y2 x3 y3 x4 y4\nSETS\n")
				for c in codes:
					f.write(" ".join("%.2f" % v for v in c.reshape(-1)) + "\n")
			total += len(codes)
		print("%s: %d pictures, %d codes" % (name, a.n, total))


if __name__ == "__main__":
	main()
