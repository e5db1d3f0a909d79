# SPDX-License-Identifier: Apache-2.0
"""Training targets of the detector and the engine's decoding of its output, in numpy."""
import numpy as np

import registry

LEVELS = tuple((rows, cols, stride) for _, rows, cols, stride, _, _ in registry.DETECT_HEADS)
# Box sizes (longer side, input pixels) each head learns; the ranges overlap.
LEVEL_RANGES = ((0, 90), (45, 200), (130, 10000))
SCORE_THRESHOLD = -0.8473


def targets(boxes):
	"""For one frame's boxes (x0, y0, x1, y1): per level an objectness map (1 positive, 0 negative,
	-1 ignored) and the four log distances of the positive cells."""
	out = []
	for (rows, cols, stride), (lo, hi) in zip(LEVELS, LEVEL_RANGES):
		obj = np.zeros((rows, cols), np.float32)
		reg = np.zeros((4, rows, cols), np.float32)
		cy, cx = (np.mgrid[0:rows, 0:cols].astype(np.float32) + 0.5) * stride
		for b in sorted(boxes, key=lambda b: -(b[2] - b[0]) * (b[3] - b[1])):
			x0, y0, x1, y1 = b
			w, h = x1 - x0, y1 - y0
			bcx, bcy = (x0 + x1) / 2, (y0 + y1) / 2
			inside = (cx > x0) & (cx < x1) & (cy > y0) & (cy < y1)
			rx, ry = max(0.25 * w, 0.6 * stride), max(0.25 * h, 0.6 * stride)
			central = inside & (np.abs(cx - bcx) <= rx) & (np.abs(cy - bcy) <= ry)
			if lo <= max(w, h) <= hi:
				if not central.any():
					r = min(rows - 1, max(0, int(bcy // stride)))
					c = min(cols - 1, max(0, int(bcx // stride)))
					central[r, c] = True
				obj[inside & (obj != 1)] = -1
				obj[central] = 1
				d = np.stack([cx - x0, cy - y0, x1 - cx, y1 - cy])
				reg[:, central] = np.log(np.maximum(d[:, central], 1.0))
			else:
				obj[central & (obj != 1)] = -1
		out.append((obj, reg))
	return out


def decode(heads, threshold=SCORE_THRESHOLD):
	"""The engine's decoding: heads as (rows, cols, 6) float arrays; returns boxes (x, y, w, h)
	and scores of the candidates that survive the score threshold and the suppression, best first."""
	boxes, scores = [], []
	for head, (rows, cols, stride) in zip(heads, LEVELS):
		s = head[..., 4]
		r, c = np.nonzero(s >= threshold)
		if len(r) == 0:
			continue
		v = head[r, c]
		cx = stride // 2 + c * stride
		cy = stride // 2 + r * stride
		el, et, er, eb = np.exp(v[:, 0]), np.exp(v[:, 1]), np.exp(v[:, 2]), np.exp(v[:, 3])
		boxes.append(np.stack([cx - el, cy - et, el + er, et + eb], 1))
		scores.append(v[:, 4])
	if not boxes:
		return np.zeros((0, 4), np.float32), np.zeros(0, np.float32)
	boxes = np.concatenate(boxes).astype(np.float32)
	scores = np.concatenate(scores)
	order = np.argsort(-scores, kind="stable")
	keep = []
	for i in order:
		if all(overlap(boxes[i], boxes[k]) <= 0.0 for k in keep):
			keep.append(i)
	return boxes[keep], scores[keep]


def overlap(a, b):
	"""The engine's overlap measure with its inclusive +1 pixel convention."""
	iw = max(0.0, min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]) + 1)
	ih = max(0.0, min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]) + 1)
	inter = iw * ih
	union = (a[2] + 1) * (a[3] + 1) + (b[2] + 1) * (b[3] + 1) - inter
	return inter / union if union > 0 else 0.0


def iou_xyxy(a, b):
	iw = max(0.0, min(a[2], b[2]) - max(a[0], b[0]))
	ih = max(0.0, min(a[3], b[3]) - max(a[1], b[1]))
	inter = iw * ih
	union = (a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter
	return inter / union if union > 0 else 0.0


def detection_figures(heads_per_frame, boxes_per_frame, threshold=SCORE_THRESHOLD):
	"""Recall at IoU >= 0.5 for codes of side >= 40 and below, and the share of code-free frames
	with any box, for the engine's decoding of each frame's heads at the given threshold."""
	hits = total = free = false_free = 0
	small_hits = small_total = 0
	for heads, boxes in zip(heads_per_frame, boxes_per_frame):
		found, _ = decode(heads, threshold)
		found_xyxy = [(b[0], b[1], b[0] + b[2], b[1] + b[3]) for b in found]
		boxes = np.array(boxes, np.float32).reshape(-1, 4)
		if len(boxes) == 0:
			free += 1
			false_free += len(found) > 0
		for b in boxes:
			ok = any(iou_xyxy(b, f) >= 0.5 for f in found_xyxy)
			if max(b[2] - b[0], b[3] - b[1]) >= 40:
				total += 1
				hits += ok
			else:
				small_total += 1
				small_hits += ok
	return {"recall_side_ge_40": hits / max(total, 1), "codes_side_ge_40": total,
	        "recall_side_lt_40": small_hits / max(small_total, 1), "codes_side_lt_40": small_total,
	        "false_box_code_free": false_free / max(free, 1), "code_free_frames": free}
