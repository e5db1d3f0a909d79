# SPDX-License-Identifier: Apache-2.0
"""Trains one of the four networks from scratch and packs it: python3 train.py KEY [--quick]
[--refine-only] [--out DIR] [--work DIR] [--cache DIR]; or fine-tunes the shipped file with
--finetune. KEY: detect, codeclass, graphclass, resolution; what each is trained on, its seeds and
its cycles are its record in plans.py. KX_TRAIN_THREADS (torch's threads) and KX_GEN_WORKERS
(generation processes) set the pace; the same command with the same thread count gives the same
file."""
import argparse
import math
import os
import sys
import time
from dataclasses import dataclass, replace

import numpy as np
import torch
import torch.nn.functional as F

import calibrate
import datasets
import detect_targets
import frompacked
import pack
import plans
import registry

HERE = os.path.dirname(os.path.abspath(__file__))


@dataclass(frozen=True)
class Run:
	"""Where a run keeps its files and how fast it goes. Of these only `threads` changes the result:
	item i of a set comes from its own seed and the pool returns items in order."""
	out: str  # the packed file
	work: str  # weights after every epoch
	cache: str  # fixed sets
	threads: int
	workers: int
	quick: bool = False


def log(msg):
	print(time.strftime("%H:%M:%S"), msg, flush=True)


def batches(n, batch, rng):
	idx = rng.permutation(n)
	for i in range(0, n - batch + 1, batch):
		yield idx[i:i + batch]


def run_epoch(step, n, batch, rng, opt, sched):
	"""One pass over n items in shuffled batches, step(idx) giving each batch's loss; the mean loss."""
	total, count = 0.0, 0
	for idx in batches(n, batch, rng):
		loss = step(idx)
		opt.zero_grad()
		loss.backward()
		opt.step()
		sched.step()
		total += float(loss)
		count += 1
	return total / max(count, 1)


def detect_batch(data, idx, rng):
	frames = data["frames"][idx].copy()
	boxes = [np.array(data["boxes"][i], np.float32).reshape(-1, 4).copy() for i in idx]
	for k, i in enumerate(idx):
		w, h = data["sizes"][i]
		if rng.random() < 0.5:  # mirror the picture, keeping the black border right and bottom
			frames[k, :h, :w] = frames[k, :h, :w][:, ::-1]
			b = boxes[k]
			b[:, [0, 2]] = w - b[:, [2, 0]]
	x = torch.from_numpy(frames).float().unsqueeze(1) / 255.0
	maps = [detect_targets.targets(b) for b in boxes]
	out = []
	for level in range(3):
		obj = torch.from_numpy(np.stack([m[level][0] for m in maps]))
		reg = torch.from_numpy(np.stack([m[level][1] for m in maps]))
		out.append((obj, reg))
	return x, out


def focal(logits, target, valid, alpha=0.25, gamma=2.0):
	p = torch.sigmoid(logits)
	ce = F.binary_cross_entropy_with_logits(logits, target, reduction="none")
	pt = p * target + (1 - p) * (1 - target)
	a = alpha * target + (1 - alpha) * (1 - target)
	return (a * (1 - pt) ** gamma * ce * valid).sum()


def detect_loss(outputs, targets):
	obj_loss, reg_loss, npos = 0.0, 0.0, 0.0
	for out, (obj, reg) in zip(outputs, targets):
		logits = out[:, 4]
		pos = (obj == 1).float()
		valid = (obj >= 0).float()
		obj_loss = obj_loss + focal(logits, pos, valid)
		m = pos.unsqueeze(1)
		reg_loss = reg_loss + (torch.abs(out[:, :4] - reg) * m).sum()
		npos = npos + pos.sum()
	npos = max(float(npos), 1.0)
	return obj_loss / npos, reg_loss / (4 * npos)


def run_cycle(plan, net, sets, n, epochs, lr, rng, weights, t0, frozen_batchnorm=False):
	"""One cosine cycle of AdamW over the epochs' sets, saving the weights after every epoch (pack.py
	can pack any epoch's). frozen_batchnorm: the BatchNorms keep their statistics (fine-tuning)."""
	opt = torch.optim.AdamW(net.parameters(), lr=lr, weight_decay=1e-4)
	steps = epochs * (n // plan.batch)
	sched = torch.optim.lr_scheduler.LambdaLR(
		opt, lambda s: min(1.0, (s + 1) / 200) * 0.5 * (1 + math.cos(math.pi * min(1.0, s / steps))))
	for epoch, data in enumerate(sets):
		if epoch == 0:
			log("%s: first %d training items after %.0f s" % (plan.key, n, time.time() - t0))
		net.train()
		if frozen_batchnorm:
			frompacked.freeze_batchnorm(net)
		t1 = time.time()
		mean = run_epoch(lambda idx: batch_loss(plan.key, net, data, idx, rng), n, plan.batch, rng, opt, sched)
		log("%s epoch %d/%d loss %.4f (%.0f s)" % (plan.key, epoch + 1, epochs, mean, time.time() - t1))
		os.makedirs(os.path.dirname(weights), exist_ok=True)
		torch.save(net.state_dict(), weights)


def batch_loss(key, net, data, idx, rng):
	if key == "detect":
		x, tg = detect_batch(data, idx, rng)
		lo, lr_ = detect_loss(net(x), tg)
		return lo + lr_
	if key == "resolution":
		x = torch.from_numpy(data["x"][idx]).float().unsqueeze(1) / 255.0
		y = torch.from_numpy(data["y"][idx]).float().unsqueeze(1) * registry.SR_Q[1]  # as the engine reads it
		return F.l1_loss(net(x), y)
	xs = data["x"][idx]
	if rng.random() < 0.5:
		xs = xs[:, :, ::-1]
	x = torch.from_numpy(np.ascontiguousarray(xs)).float().unsqueeze(1) / 255.0
	y = torch.from_numpy(data["y"][idx])
	return F.cross_entropy(net(x), y, label_smoothing=0.05)


def deterministic(threads):
	"""Only deterministic kernels and fixed thread counts: a reduction split over another number
	of threads adds in another order, so the thread count is part of the command."""
	torch.use_deterministic_algorithms(True)
	torch.set_num_threads(threads)
	torch.set_num_interop_threads(1)  # before any parallel work, or torch refuses


def cycle_sets(plan, cycle, first, run):
	"""The sets of a cycle's epochs: a new one each epoch from item epoch `first`, or one fixed set."""
	q = int(run.quick)
	n, epochs = plan.n[q], cycle.epochs[q]
	if cycle.new_items:
		return datasets.stream(plan.items, plan.seed, n, epochs, run.workers, first=first)
	if first != 0:
		raise ValueError("%s: a fixed set holds the items of epoch 0 only" % plan.key)
	fixed = datasets.generate(plan.items, plan.seed, n, run.workers, run.cache)
	return (fixed for _ in range(epochs))


def calibrate_detector(plan, net, frames, run, bars=0.0):
	"""Moves the objectness logits so that the fixed score threshold sits where recall and false
	boxes balance on the plan's calibration frames (the generator's, never camera ones; with the
	share of linear and stacked codes the network was tuned on: the code-free frames stay the same)."""
	val = datasets.generate(replace(plan.items, bars=bars), plan.calibration.seed, frames, run.workers, run.cache)
	shift, table = calibrate.choose_shift(net, val)
	for s, r, f in table:
		log("detect shift %+.2f: recall %.3f, code-free frames with a box %.3f" % (s, r, f))
	calibrate.apply_shift(net, shift)
	log("detect objectness moved by %+.2f" % shift)


def train(plan, run, refine_only=False):
	"""Every cycle of the plan (with refine_only those after the first, from its saved weights),
	the calibration where the plan has one, then the packed file in run.out."""
	deterministic(run.threads)
	q = int(run.quick)
	t0 = time.time()
	log("%s: torch %s, %d threads (interop 1), %d generation workers%s" % (
		plan.key, torch.__version__, run.threads, run.workers, ", quick" if run.quick else ""))
	firsts = plan.first_epochs(q)
	net = None
	for i, cycle in enumerate(plan.cycles):
		torch.manual_seed(cycle.torch_seed)
		if net is None:
			net = pack.build(plan.key)  # the first cycle's seed draws the initial weights
		if i == 0 and refine_only:
			net.load_state_dict(torch.load(os.path.join(run.work, plan.weights(0)), map_location="cpu"))
			log("%s: first cycle's weights from %s" % (plan.key, plan.weights(0)))
			continue
		rng = np.random.default_rng(cycle.batch_seed)
		run_cycle(plan, net, cycle_sets(plan, cycle, firsts[i], run), plan.n[q], cycle.epochs[q], cycle.lr, rng,
		          os.path.join(run.work, plan.weights(i)), t0)
	if plan.calibration:
		calibrate_detector(plan, net, plan.calibration.frames[q], run)
	path, size, err = pack.pack_model(plan.key, net, run.out)
	log("%s packed into %s (%d bytes; cv2.dnn vs torch %.2g) after %.0f s" % (plan.key, path, size, err, time.time() - t0))


def finetune(plan, run, tag="camera", record="camera", **given):
	"""The plan's fine-tuning `record` ("camera", "bars") from the shipped file (given: epochs, lr
	or camera instead of the plan's); weights in run.work/KEY-TAG.pt, packed into run.work/TAG/."""
	deterministic(run.threads)
	ft = replace(plan.tuning(record), **{k: v for k, v in given.items() if v is not None})
	torch.manual_seed(ft.torch_seed)
	rng = np.random.default_rng(ft.batch_seed)
	t0 = time.time()
	net = frompacked.load(plan.key)  # the shipped file holds folded BatchNorms, not their statistics
	log("%s: fine-tuning from the shipped file, %s" % (plan.key, ft))
	sets = datasets.stream(plan.tuned_items(ft), plan.seed, ft.n, ft.epochs, run.workers, first=ft.first)
	run_cycle(plan, net, sets, ft.n, ft.epochs, ft.lr, rng, os.path.join(run.work, "%s-%s.pt" % (plan.key, tag)), t0,
	          frozen_batchnorm=True)
	if plan.calibration:
		calibrate_detector(plan, net, plan.calibration.frames[0], run, ft.bars)
	torch.save(net.state_dict(), os.path.join(run.work, "%s-%s-final.pt" % (plan.key, tag)))
	out = os.path.join(run.work, tag)
	os.makedirs(out, exist_ok=True)
	path, size, err = pack.pack_model(plan.key, net, out)
	log("%s packed into %s (%d bytes; cv2.dnn vs torch %.2g) after %.0f s" % (plan.key, path, size, err, time.time() - t0))


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("key", choices=sorted(plans.PLANS))
	ap.add_argument("--quick", action="store_true", help="smaller sets and fewer epochs")
	ap.add_argument("--refine-only", action="store_true",
	                help="start from work/KEY-cycle1.pt and run only the later cycles (networks with them)")
	ap.add_argument("--out", default=HERE, help="folder of the packed file (default: beside this script)")
	ap.add_argument("--work", default=os.path.join(HERE, "work"), help="folder of weights (default: models/work)")
	ap.add_argument("--cache", default=datasets.DEFAULT_CACHE, help="folder of cached fixed sets (default: models/cache)")
	ap.add_argument("--finetune", nargs="?", const="camera", choices=("camera", "bars"),
	                help="fine-tune the shipped file by the plan's record: camera frames too (detect, codeclass, "
	                     "graphclass), or bars: linear and stacked codes too (detect, codeclass); packs into work/TAG/")
	ap.add_argument("--epochs", type=int, help="with --finetune: epochs instead of the plan's")
	ap.add_argument("--lr", type=float, help="with --finetune: peak rate instead of the plan's")
	ap.add_argument("--camera", type=float, help="with --finetune: share of camera frames instead of the plan's")
	ap.add_argument("--tag", help="with --finetune: weights work/KEY-TAG.pt, packed into work/TAG/ (default: the record's name)")
	a = ap.parse_args()
	plan = plans.PLANS[a.key]
	run = Run(out=os.path.abspath(a.out), work=os.path.abspath(a.work), cache=os.path.abspath(a.cache),
	          threads=int(os.environ.get("KX_TRAIN_THREADS", "6")), workers=int(os.environ.get("KX_GEN_WORKERS", "4")),
	          quick=a.quick)
	if a.finetune:
		if plan.tuning(a.finetune) is None:
			ap.error("%s has no %s fine-tuning plan" % (a.key, a.finetune))
		return finetune(plan, run, a.tag or a.finetune, a.finetune, epochs=a.epochs, lr=a.lr, camera=a.camera)
	if a.refine_only and len(plan.cycles) < 2:
		ap.error("%s has no second cycle" % a.key)
	os.makedirs(run.out, exist_ok=True)
	return train(plan, run, a.refine_only)


if __name__ == "__main__":
	sys.exit(main())
