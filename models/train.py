# SPDX-License-Identifier: Apache-2.0
"""Trains one of the four networks from scratch and packs it: python3 train.py KEY [--quick]
[--refine-only] [--out DIR] [--work DIR] [--cache DIR].
KEY: detect, codeclass, graphclass, resolution. Seeds are fixed; sets come from datasets.py.
KX_TRAIN_THREADS (torch's threads) and KX_GEN_WORKERS (generation processes) set the pace; the
same command with the same thread count gives the same file."""
import argparse
import math
import os
import sys
import time

import numpy as np
import torch
import torch.nn.functional as F

import calibrate
import datasets
import detect_targets
import frompacked
import pack

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = os.path.join(HERE, "work")
TRAIN_SEED = {"detect": 101, "codeclass": 102, "graphclass": 103, "resolution": 104}

# Set sizes and epochs: (full, quick). With fresh=True every epoch trains on a new set of n items
# (the detector learned a fixed set by heart); refine adds a second cosine cycle at a lower rate,
# later adds further long cycles (each from its own first epoch of new items and its own seed).
PLAN = {
	"detect": dict(n=(12000, 4000), epochs=(24, 6), batch=16, lr=3e-3, fresh=True,
	               refine=dict(epochs=(8, 2), lr=1e-3),
	               later=(dict(epochs=(18, 2), lr=1e-3, first=60, seed=104),
	                      dict(epochs=(16, 2), lr=5e-4, first=80, seed=105),
	                      dict(epochs=(18, 2), lr=5e-4, first=96, seed=106))),
	"codeclass": dict(n=(60000, 12000), epochs=(14, 8), batch=64, lr=3e-3),
	"graphclass": dict(n=(32000, 6000), epochs=(16, 8), batch=32, lr=3e-3,
	                   refine=dict(epochs=(16, 2), lr=1e-3)),
	"resolution": dict(n=(30000, 8000), epochs=(12, 6), batch=32, lr=2e-3),
}


def log(msg):
	print(time.strftime("%H:%M:%S"), msg, flush=True)


def batches(n, batch, rng):
	idx = rng.permutation(n)
	for i in range(0, n - batch + 1, batch):
		yield idx[i:i + batch]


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


def run_cycle(key, net, sets, n, epochs, batch, lr, rng, save_as, t0):
	"""One cosine cycle of AdamW over the epochs' sets, saving the weights after every epoch."""
	opt = torch.optim.AdamW(net.parameters(), lr=lr, weight_decay=1e-4)
	steps = epochs * (n // batch)
	sched = torch.optim.lr_scheduler.LambdaLR(
		opt, lambda s: min(1.0, (s + 1) / 200) * 0.5 * (1 + math.cos(math.pi * min(1.0, s / steps))))
	for epoch, data in enumerate(sets):
		if epoch == 0:
			log("%s: first %d training items after %.0f s" % (key, n, time.time() - t0))
		net.train()
		if getattr(net, "frozen_batchnorm", False):
			frompacked.freeze_batchnorm(net)
		total, count, t1 = 0.0, 0, time.time()
		for idx in batches(n, batch, rng):
			loss = batch_loss(key, net, data, idx, rng)
			opt.zero_grad()
			loss.backward()
			opt.step()
			sched.step()
			total += float(loss)
			count += 1
		log("%s epoch %d/%d loss %.4f (%.0f s)" % (key, epoch + 1, epochs, total / max(count, 1), time.time() - t1))
		os.makedirs(WORK, exist_ok=True)
		torch.save(net.state_dict(), os.path.join(WORK, save_as))  # pack.py can pack any epoch's weights


def batch_loss(key, net, data, idx, rng):
	if key == "detect":
		x, tg = detect_batch(data, idx, rng)
		lo, lr_ = detect_loss(net(x), tg)
		return lo + lr_
	if key == "resolution":
		x = torch.from_numpy(data["x"][idx]).float().unsqueeze(1) / 255.0
		y = torch.from_numpy(data["y"][idx]).float().unsqueeze(1) * 0.003909265156835318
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


def train(key, quick, refine_only=False, out_dir=HERE):
	threads = int(os.environ.get("KX_TRAIN_THREADS", "6"))
	deterministic(threads)
	torch.manual_seed(TRAIN_SEED[key])
	rng = np.random.default_rng(TRAIN_SEED[key])
	plan = PLAN[key]
	q = 1 if quick else 0
	n, epochs, batch = plan["n"][q], plan["epochs"][q], plan["batch"]
	kind = {"detect": "detect", "codeclass": "region", "graphclass": "graph", "resolution": "resolution"}[key]
	t0 = time.time()
	# Item i of a set is drawn from its own seed and the pool returns items in order, so the
	# worker count changes only the speed.
	workers = int(os.environ.get("KX_GEN_WORKERS", "4"))
	log("%s: torch %s, %d threads (interop 1), %d generation workers%s" % (
		key, torch.__version__, threads, workers, ", quick" if quick else ""))
	refine = plan.get("refine")
	net = pack.build(key)
	cycle1_weights = key + ("-cycle1.pt" if refine else ".pt")
	if refine_only:
		net.load_state_dict(torch.load(os.path.join(WORK, cycle1_weights), map_location="cpu"))
		log("%s: first cycle's weights from %s" % (key, cycle1_weights))
	else:
		if plan.get("fresh"):
			sets = datasets.stream(kind, TRAIN_SEED[key], n, epochs, workers)
		else:
			fixed = datasets.generate(kind, TRAIN_SEED[key], n, workers)
			sets = (fixed for _ in range(epochs))
		run_cycle(key, net, sets, n, epochs, batch, plan["lr"], rng, cycle1_weights, t0)

	def new_items_cycle(torch_seed, rng_key, count, lr, first, save_as):
		"""A further cycle on a new set every epoch, from item epoch `first` of the training seed."""
		torch.manual_seed(torch_seed)
		rng = np.random.default_rng((TRAIN_SEED[key], rng_key))
		sets = datasets.stream(kind, TRAIN_SEED[key], n, count, workers, first=first)
		run_cycle(key, net, sets, n, count, batch, lr, rng, save_as, t0)

	if refine:
		# A second, gentler cycle of items the first cycle never saw (a fixed first set holds the
		# items of one epoch).
		later = plan.get("later", ())
		new_items_cycle(TRAIN_SEED[key] + 1, 1, refine["epochs"][q], refine["lr"], epochs if plan.get("fresh") else 1,
		                key + ("-cycle2.pt" if later else ".pt"))
		for c in later:
			# The detector still gained at the same share of false boxes from long cycles on new frames.
			new_items_cycle(c["seed"], 3, c["epochs"][q], c["lr"], c["first"], key + ".pt")
	if key == "detect":
		val = datasets.generate("detect", calibrate.VALIDATION_SEED, calibrate.VALIDATION_FRAMES if not quick else 500,
		                        workers)
		shift, table = calibrate.choose_shift(net, val)
		for s, r, f in table:
			log("detect shift %+.2f: recall %.3f, code-free frames with a box %.3f" % (s, r, f))
		calibrate.apply_shift(net, shift)
		log("detect objectness moved by %+.2f" % shift)
	path, size, err = pack.pack_model(key, net, out_dir)
	log("%s packed into %s (%d bytes; cv2.dnn vs torch %.2g) after %.0f s" % (key, path, size, err, time.time() - t0))


# Fine-tuning from the shipped container on a mix of the scene generator's frames and camera
# frames (synth.camera_model): items from epoch `first` of the training seed, which the full
# schedule never reaches (detector: epochs 0 to 113; code classifier: one fixed set).
# The shipped detector and code classifier are these plans (12 epochs: 6 found the same codes
# with more false boxes; the classifier at 1e-3 and half camera crops lost more on the held-out set).
FINETUNE = {"detect": dict(n=8000, epochs=12, lr=5e-4, first=200, camera=0.5),
            "codeclass": dict(n=20000, epochs=3, lr=5e-4, first=10, camera=0.35),
            "graphclass": dict(n=16000, epochs=3, lr=3e-4, first=40, camera=0.3)}


def finetune(key, epochs=None, lr=None, camera=None, tag="camera"):
	torch.set_num_threads(int(os.environ.get("KX_TRAIN_THREADS", "6")))
	given = dict(epochs=epochs, lr=lr, camera=camera)
	plan = dict(FINETUNE[key], **{k: v for k, v in given.items() if v is not None})
	torch.manual_seed(TRAIN_SEED[key] + 50)
	rng = np.random.default_rng((TRAIN_SEED[key], 50))
	kind = {"detect": "detect", "codeclass": "region", "graphclass": "graph"}[key]
	datasets.CAMERA[kind] = plan["camera"]
	workers = int(os.environ.get("KX_GEN_WORKERS", "4"))
	t0 = time.time()
	net = frompacked.load(key)
	net.frozen_batchnorm = True  # the shipped file holds folded BatchNorms, not their statistics
	log("%s: fine-tuning from the shipped file, %s" % (key, plan))
	sets = datasets.stream(kind, TRAIN_SEED[key], plan["n"], plan["epochs"], workers, first=plan["first"])
	run_cycle(key, net, sets, plan["n"], plan["epochs"], PLAN[key]["batch"], plan["lr"], rng, key + "-%s.pt" % tag, t0)
	datasets.CAMERA.clear()  # the calibration frames are the generator's as before
	if key == "detect":
		val = datasets.generate("detect", calibrate.VALIDATION_SEED, calibrate.VALIDATION_FRAMES, workers)
		shift, table = calibrate.choose_shift(net, val)
		for s, r, f in table:
			log("detect shift %+.2f: recall %.3f, code-free frames with a box %.3f" % (s, r, f))
		calibrate.apply_shift(net, shift)
		log("detect objectness moved by %+.2f" % shift)
	torch.save(net.state_dict(), os.path.join(WORK, key + "-%s-final.pt" % tag))
	os.makedirs(os.path.join(WORK, tag), exist_ok=True)
	path, size, err = pack.pack_model(key, net, os.path.join(WORK, tag))
	log("%s packed into %s (%d bytes; cv2.dnn vs torch %.2g) after %.0f s" % (key, path, size, err, time.time() - t0))


if __name__ == "__main__":
	ap = argparse.ArgumentParser()
	ap.add_argument("key", choices=sorted(PLAN))
	ap.add_argument("--quick", action="store_true", help="smaller sets and fewer epochs")
	ap.add_argument("--refine-only", action="store_true",
	                help="start from work/KEY-cycle1.pt and run only the later cycles (networks with them)")
	ap.add_argument("--out", default=HERE, help="folder of the packed file (default: beside this script)")
	ap.add_argument("--work", default=WORK, help="folder of weights (default: models/work)")
	ap.add_argument("--cache", default=datasets.CACHE, help="folder of cached fixed sets (default: models/cache)")
	ap.add_argument("--finetune", action="store_true",
	                help="fine-tune the shipped file on camera frames too (detect, codeclass, graphclass); packs into work/TAG/")
	ap.add_argument("--epochs", type=int, help="with --finetune: epochs instead of the plan's")
	ap.add_argument("--lr", type=float, help="with --finetune: peak rate instead of the plan's")
	ap.add_argument("--camera", type=float, help="with --finetune: share of camera frames instead of the plan's")
	ap.add_argument("--tag", default="camera", help="with --finetune: weights work/KEY-TAG.pt, packed into work/TAG/")
	a = ap.parse_args()
	WORK = os.path.abspath(a.work)
	datasets.CACHE = os.path.abspath(a.cache)
	if a.finetune:
		if a.key not in FINETUNE:
			ap.error("%s has no fine-tuning plan" % a.key)
		sys.exit(finetune(a.key, a.epochs, a.lr, a.camera, a.tag))
	if a.refine_only and "refine" not in PLAN[a.key]:
		ap.error("%s has no second cycle" % a.key)
	os.makedirs(a.out, exist_ok=True)
	train(a.key, a.quick, a.refine_only, os.path.abspath(a.out))
