# SPDX-License-Identifier: Apache-2.0
"""Moves the detector's objectness logits by one constant so that the engine's fixed score
threshold sits where recall and false boxes balance best on a validation set of our own
(training generator, its own seed; never the evaluation seeds: the detector's plan in plans.py)."""
import numpy as np
import torch

import detect_targets

WANT_RECALL, WANT_FREE = 0.98, 0.02
SHIFTS = np.round(np.arange(-2.0, 3.001, 0.05), 2)  # fine steps: false boxes jump between 0.25 steps


def head_outputs(net, frames, batch=32):
	"""Float heads (rows, cols, 6) per frame, as the engine reads them."""
	net.eval()
	out = []
	with torch.no_grad():
		for i in range(0, len(frames), batch):
			x = torch.from_numpy(frames[i:i + batch]).float().unsqueeze(1) / 255.0
			heads = [h.permute(0, 2, 3, 1).numpy() for h in net(x)]
			out.extend([[h[k] for h in heads] for k in range(len(x))])
	return out


def figures(heads, boxes, shift):
	"""(recall for sides >= 40, share of code-free frames with a box) when the logits move by shift."""
	f = detect_targets.detection_figures(heads, boxes, detect_targets.SCORE_THRESHOLD - shift)
	return f["recall_side_ge_40"], f["false_box_code_free"]


def choose_shift(net, data):
	heads = head_outputs(net, data["frames"])
	table = [(float(s),) + figures(heads, data["boxes"], s) for s in SHIFTS]
	# Both goals met: the most recall; otherwise the smallest total shortfall.
	score = [(r >= WANT_RECALL and f <= WANT_FREE, -(max(0, WANT_RECALL - r) + max(0, f - WANT_FREE)), r)
	         for _, r, f in table]
	best = max(range(len(table)), key=lambda i: score[i])
	return table[best][0], table


def apply_shift(net, shift):
	with torch.no_grad():
		for head in (net.h3, net.h4, net.h5):
			head[-1].bias[4] += shift
