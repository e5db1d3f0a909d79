#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Which detector passes find small and packed codes: the detector (cv2.dnn over the packed model,
as evaluate.py runs it) on the whole picture and on overlapping tiles at several scales, the
candidates merged by one suppression, scored per code against located sets (NAME.txt corners).

  python3 models/scale_study.py FOLDER... [--levels 0.5,0.75] [--overlap 0.25] [--iou 0.3]
                                [--score 0.1] [--inner-pass]

A code counts as boxed when a kept box holds its centre and is at most four times the code's own
box (a box over a sheet of codes boxes none of them). Prints per set the codes boxed, the boxes kept
per picture and the detector passes per picture."""
import argparse
import glob
import math
import os
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import detect_targets  # noqa: E402
import evaluate  # noqa: E402

IN_W, IN_H = 640, 480


def logit(p):
	return math.log(p / (1 - p))


def raw_candidates(det, image):
	"""Every cell over the lowest threshold: boxes (x, y, w, h) in image pixels and scores."""
	inp, scale = evaluate.engine_detector_input(image)
	boxes, scores = [], []
	for head, (rows, cols, stride) in zip(det(inp), detect_targets.LEVELS):
		r, c = np.nonzero(head[..., 4] >= logit(0.05))
		v = head[r, c]
		cx, cy = stride // 2 + c * stride, stride // 2 + r * stride
		el, et, er, eb = np.exp(v[:, 0]), np.exp(v[:, 1]), np.exp(v[:, 2]), np.exp(v[:, 3])
		boxes.append(np.stack([cx - el, cy - et, el + er, et + eb], 1) / scale)
		scores.append(v[:, 4])
	return np.concatenate(boxes), np.concatenate(scores), scale


def tile_rects(cols, rows, s, overlap):
	"""Tiles of the detector's input shape at scale s (portrait frames: portrait tiles), evenly
	spaced, neighbours sharing at least `overlap` of a tile."""
	tw, th = (IN_W / s, IN_H / s) if cols >= rows else (IN_H / s, IN_W / s)
	if tw >= cols * 0.95 and th >= rows * 0.95:
		return []
	tw, th = min(tw, cols), min(th, rows)

	def starts(n_px, t):
		n = 1 if t >= n_px else int(math.ceil((n_px - t) / (t * (1 - overlap)))) + 1
		return [round(i * (n_px - t) / max(n - 1, 1)) for i in range(n)]
	return [(x, y, int(tw), int(th)) for y in starts(rows, th) for x in starts(cols, tw)]


def run_pass(det, frame, rect, inner_edge):
	"""Candidates of one pass over rect of frame (frame pixels); those touching a tile side inside
	the frame are dropped (another tile sees the code whole)."""
	x, y, w, h = rect
	crop = frame[y:y + h, x:x + w]
	rotated = h > w
	img = cv2.rotate(crop, cv2.ROTATE_90_CLOCKWISE) if rotated else crop
	b, s, scale = raw_candidates(det, img)
	if rotated:  # (x', y') in the turned image is (y', h - x') in the crop
		b = np.stack([b[:, 1], h - b[:, 0] - b[:, 2], b[:, 3], b[:, 2]], 1)
	edge = inner_edge / scale
	keep = np.ones(len(b), bool)
	if x > 0:
		keep &= b[:, 0] > edge
	if y > 0:
		keep &= b[:, 1] > edge
	if x + w < frame.shape[1]:
		keep &= b[:, 0] + b[:, 2] < w - edge
	if y + h < frame.shape[0]:
		keep &= b[:, 1] + b[:, 3] < h - edge
	b = b[keep] + np.float32([x, y, 0, 0])
	return b, s[keep]


def suppress(boxes, scores, iou, score):
	order = [i for i in np.argsort(-scores, kind="stable") if scores[i] >= logit(score)]
	keep = []
	for i in order:
		if all(detect_targets.overlap(boxes[i], boxes[k]) <= iou for k in keep):
			keep.append(i)
	return boxes[keep], scores[keep]


def holds_several(box, boxes):
	inside = [b for b in boxes if b is not box and b[0] >= box[0] - 2 and b[1] >= box[1] - 2 and
	          b[0] + b[2] <= box[0] + box[2] + 2 and b[1] + b[3] <= box[1] + box[3] + 2 and b[2] * b[3] < 0.5 * box[2] * box[3]]
	return len(inside) >= 2


def study(det, path, a):
	frame = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
	rows, cols = frame.shape
	whole_b, whole_s = run_pass(det, frame, (0, 0, cols, rows), a.inner_edge)
	allb, alls = [whole_b], [whole_s]
	passes = [(0, 0, cols, rows)]
	signs = None
	if a.gate > 0:
		# Weak candidates the strict suppression does not keep: where a finer look may find a code.
		strict, _ = suppress(whole_b, whole_s, 0.0, 0.3)
		weak, _ = suppress(whole_b, whole_s, 0.3, a.gate)
		signs = [b for b in weak if all(detect_targets.overlap(b, k) < 0.3 for k in strict)]
	for s in a.levels:
		for rect in tile_rects(cols, rows, s, a.overlap):
			if signs is not None and not any(rect[0] <= b[0] + b[2] / 2 <= rect[0] + rect[2] and
			                                 rect[1] <= b[1] + b[3] / 2 <= rect[1] + rect[3] for b in signs):
				continue
			b, sc = run_pass(det, frame, rect, a.inner_edge)
			allb.append(b)
			alls.append(sc)
			passes.append(rect)
	boxes, scores = suppress(np.concatenate(allb), np.concatenate(alls), a.iou, a.score)
	npass = len(passes)
	if a.inner_pass:
		extra_b, extra_s = [], []
		for box in list(boxes):
			if not holds_several(box, list(boxes)) and not (box[2] * box[3] > a.inner_area * cols * rows):
				continue
			x0, y0 = int(max(0, box[0] - 0.1 * box[2])), int(max(0, box[1] - 0.1 * box[3]))
			x1, y1 = int(min(cols, box[0] + 1.1 * box[2])), int(min(rows, box[1] + 1.1 * box[3]))
			if x1 - x0 < 16 or y1 - y0 < 16 or max((x1 - x0) / IN_W, (y1 - y0) / IN_H) < 1.0:
				continue
			b, s = run_pass(det, frame, (x0, y0, x1 - x0, y1 - y0), 0.0)
			extra_b.append(b)
			extra_s.append(s)
			npass += 1
		if extra_b:
			boxes, scores = suppress(np.concatenate([boxes] + extra_b), np.concatenate([scores] + extra_s), a.iou, a.score)
	# A box holding others is the sheet they are on, not a code.
	if a.drop_holders:
		keep = [i for i, b in enumerate(boxes) if not holds_several(b, list(boxes))]
		boxes = boxes[keep]
	txt = os.path.splitext(path)[0] + ".txt"
	codes = []
	if os.path.exists(txt):
		for line in open(txt).read().splitlines()[2:]:
			if line.strip():
				codes.append(np.float32(line.split()).reshape(4, 2))
	boxed = 0
	for c in codes:
		cx, cy = c.mean(0)
		area = (c[:, 0].max() - c[:, 0].min()) * (c[:, 1].max() - c[:, 1].min())
		boxed += any(b[0] <= cx <= b[0] + b[2] and b[1] <= cy <= b[1] + b[3] and b[2] * b[3] <= 4 * area for b in boxes)
	return len(codes), boxed, len(boxes), npass


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("folders", nargs="+")
	ap.add_argument("--levels", default="", help="tile scales, comma-separated (detector pixels per frame pixel)")
	ap.add_argument("--overlap", type=float, default=0.25)
	ap.add_argument("--iou", type=float, default=0.0)
	ap.add_argument("--score", type=float, default=0.3)
	ap.add_argument("--inner-edge", type=float, default=4.0, help="detector pixels from an inner tile side")
	ap.add_argument("--inner-pass", action="store_true", help="a pass inside boxes that hold several or are large")
	ap.add_argument("--inner-area", type=float, default=1.0, help="with --inner-pass: also boxes over this share")
	ap.add_argument("--drop-holders", action="store_true")
	ap.add_argument("--gate", type=float, default=0.0, help="tiles only where a weak candidate of this score lies")
	a = ap.parse_args()
	a.levels = [float(v) for v in a.levels.split(",") if v]
	cv2.setNumThreads(1)
	det = evaluate.Packed("detect")
	tot = [0, 0, 0, 0, 0]
	for folder in a.folders:
		sets = {}
		for path in sorted(glob.glob(os.path.join(folder, "**", "*.jpg"), recursive=True) +
		                   glob.glob(os.path.join(folder, "**", "*.png"), recursive=True)):
			sets.setdefault(os.path.dirname(path), []).append(path)
		for name, paths in sorted(sets.items()):
			r = np.array([study(det, p, a) for p in paths])
			print("%-28s pictures %4d codes %4d boxed %4d  boxes/picture %5.1f  passes/picture %4.1f" % (
				os.path.relpath(name, folder), len(paths), r[:, 0].sum(), r[:, 1].sum(), r[:, 2].mean(), r[:, 3].mean()))
			tot = [tot[0] + len(paths), tot[1] + r[:, 0].sum(), tot[2] + r[:, 1].sum(), tot[3] + r[:, 2].sum(),
			       tot[4] + r[:, 3].sum()]
	print("%-28s pictures %4d codes %4d boxed %4d  boxes/picture %5.1f  passes/picture %4.1f" % (
		"all", tot[0], tot[1], tot[2], tot[3] / tot[0], tot[4] / tot[0]))


if __name__ == "__main__":
	main()
