# SPDX-License-Identifier: Apache-2.0
"""Training and evaluation sets, generated in worker processes. What a set holds is a
plans.Items; item i of a set with seed s is generated from numpy's Generator seeded with (s, i),
so any set is reproducible, and the pool returns items in order, so the worker count changes only
the speed."""
import multiprocessing as mp
import os

import cv2
import numpy as np

import symbols
import synth

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CACHE = os.path.join(HERE, "cache")
FRAME_SHAPES = ((480, 640), (360, 640), (480, 270), (480, 360), (480, 480))  # scaled into 640 x 480
FRAME_WEIGHTS = (0.45, 0.35, 0.1, 0.05, 0.05)
CODE_FREE = 0.3
# A region item whose symbol found no place is drawn again from this far along the seed's items.
REDRAW_STEP = 10_000_000


def _code_count(rng):
	return 0 if rng.random() < CODE_FREE else (1 if rng.random() < 0.85 else 2)


def _camera(rng, items):
	"""Whether this item is seen through the camera model (no draw when the share is 0)."""
	return items.camera > 0 and rng.random() < items.camera


# Detection: the frame as the engine feeds it, scaled into the top-left of 640 x 480, black elsewhere.
# Camera frames (1280 x 720, 1920 x 1080, 640 x 480, 4:3, portrait) are made at up to twice the
# network's size, their noise and blur there, then scaled as the engine scales them; the others
# are sometimes made larger and scaled down like a camera frame.
def detect_item(rng, source, items):
	if _camera(rng, items):
		camera = True
		fh, fw = synth.camera_frame_shape(rng)
		s = min(640 / fw, 480 / fh)
		w, h = int(fw * s), int(fh * s)
		up = min(1 / s, float(rng.choice([1.0, 1.5, 2.0])))
		codes = _code_count(rng)
	else:
		camera = False
		h, w = FRAME_SHAPES[int(rng.choice(len(FRAME_SHAPES), p=FRAME_WEIGHTS))]
		codes = _code_count(rng)
		up = 2.0 if rng.random() < 0.3 else 1.0
	img, boxes, _ = synth.scene(rng, source, int(h * up), int(w * up), codes, (20 * up, 450 * up), camera=camera)
	if up != 1.0:
		img = cv2.resize(img, (w, h), interpolation=cv2.INTER_LINEAR)
		boxes = boxes / up
	frame = np.zeros((480, 640), np.uint8)
	frame[:h, :w] = img
	return frame, boxes, (w, h)


# Code classification: the frame inside a detector-like box (GT box jittered), at 96 x 96; None
# when the symbol found no place.
def region_item(rng, source, items):
	side = float(np.exp(rng.uniform(np.log(32), np.log(600))))
	size = int(side * 2.2) + 16
	camera = _camera(rng, items)
	if rng.random() < 0.2:
		cls = 4
		img = synth.photograph(rng, synth.background(rng, size, size), camera)
		bw = side * rng.uniform(0.5, 1.5)
		bh = min(bw * rng.uniform(0.4, 1.6), size - 1.0)
		x0 = rng.uniform(0, size - bw)
		y0 = rng.uniform(0, size - bh)
		box = np.float32([x0, y0, x0 + bw, y0 + bh])
	else:
		c = source.draw_class(rng)
		img, boxes, classes = synth.scene(rng, source, size, size, 1, (side, side * 1.001), cls=c, camera=camera)
		if len(boxes) == 0:
			return None
		box, cls = boxes[0], int(classes[0])
		bw, bh = box[2] - box[0], box[3] - box[1]
		box = box + rng.uniform(-0.1, 0.1, 4).astype(np.float32) * np.float32([bw, bh, bw, bh])
	x0, y0 = int(max(0, box[0])), int(max(0, box[1]))
	x1, y1 = int(min(img.shape[1], box[2])), int(min(img.shape[0], box[3]))
	crop = img[y0:max(y1, y0 + 1), x0:max(x1, x0 + 1)]
	return cv2.resize(crop, (96, 96), interpolation=cv2.INTER_LINEAR), cls


# Image classification: a whole picture, any aspect, stretched to 224 x 224; 0 = a code, 1 = none.
def graph_item(rng, source, items):
	h = int(rng.integers(200, 900))
	w = int(h * rng.uniform(0.5, 2.0))
	has = rng.random() < 0.5
	lo = 0.12 * min(h, w)
	camera = _camera(rng, items)
	img, boxes, _ = synth.scene(rng, source, h, w, 1 if has else 0, (max(16, lo), 0.9 * min(h, w)), camera=camera)
	cls = 0 if len(boxes) else 1
	if cls == 0 and rng.random() < 0.35:  # a tight picture of the code, as a photo of it would be
		x0, y0, x1, y1 = boxes[0]
		m = rng.uniform(0.0, 0.3) * max(x1 - x0, y1 - y0)
		x0, y0 = int(max(0, x0 - m)), int(max(0, y0 - m))
		x1, y1 = int(min(w, x1 + m)) + 1, int(min(h, y1 + m)) + 1
		img = img[y0:y1, x0:x1]
	elif cls == 1 and rng.random() < 0.2:  # a close-up of something that is not a code
		x0, y0 = int(rng.integers(0, w // 2)), int(rng.integers(0, h // 2))
		img = img[y0:y0 + int(rng.integers(h // 4, h // 2)) + 1, x0:x0 + int(rng.integers(w // 4, w // 2)) + 1]
	return cv2.resize(img, (224, 224), interpolation=cv2.INTER_LINEAR), cls


# Super-resolution: a small code region (side 45 to 143 in the frame, its code about 2/3 of it)
# as the engine prepares it (bilinear to 96 x 96) and the same region rendered sharp at 192 x 192.
def resolution_item(rng, source, items):
	region = float(rng.uniform(45, 143))
	aspect = float(np.clip(rng.normal(1.0, 0.12), 0.75, 1.3))
	hi = 384
	hw = int(hi * aspect)
	clean = synth.background(rng, hi, hw)
	c = source.draw_class(rng)
	if rng.random() < 0.6:
		c = symbols.QR
	sym, outline = source.symbol(rng, c, hi * 0.62)
	synth.place_symbol(rng, clean, sym, outline, (hw / 2 + rng.uniform(-10, 10), hi / 2 + rng.uniform(-10, 10)),
	                   hi * 0.62, angle=rng.uniform(-0.3, 0.3) if rng.random() < 0.7 else None,
	                   persp=rng.uniform(0, 0.08))
	if rng.random() < 0.5:
		light = 0.6 + 0.4 * synth.smooth_noise(rng, hi, hw, 128)
		clean = clean * light
	clean8 = np.clip(clean * 255, 0, 255).astype(np.uint8)
	target = cv2.resize(clean8, (192, 192), interpolation=cv2.INTER_AREA)
	small = cv2.resize(clean, (max(8, int(region * aspect)), int(region)), interpolation=cv2.INTER_AREA)
	return cv2.resize(_small_camera(rng, small), (96, 96), interpolation=cv2.INTER_LINEAR), target


def _small_camera(rng, small):
	"""Half of the time the scene generator's effects (motion blur, glare, low contrast too), else
	blurred, noisy and compressed."""
	if rng.random() < 0.5:
		return synth.camera_effects(rng, small)
	small = synth.add_noise(rng, synth.blur(rng, small, (0.3, 1.3)), (0.0, 0.03))
	small = synth.to_bytes(small)
	if rng.random() < 0.5:
		small = synth.jpeg(rng, small, (30, 95))
	return small


MAKERS = {"detect": detect_item, "region": region_item, "graph": graph_item, "resolution": resolution_item}


class Maker:
	"""Makes item i of a set: its kind's maker with the set's symbol source."""

	def __init__(self, items, seed):
		self.items, self.seed = items, seed
		self.make = MAKERS[items.kind]
		self.source = symbols.SymbolSource(seed, dense_qr=items.dense_qr, logo_qr=items.logo_qr, bars=items.bars,
		                                   family=items.family)

	def __call__(self, i):
		while True:
			out = self.make(np.random.default_rng([self.seed, i]), self.source, self.items)
			if out is not None:
				return out
			i += REDRAW_STEP


# The maker of this worker process: the pool's initializer sets it in each worker (a symbol source
# is too large to send with every job); the calling process never does.
_worker_maker = None


def _start_worker(items, seed):
	global _worker_maker
	cv2.setNumThreads(1)  # a worker per core already; OpenCV's own pool would oversubscribe them
	_worker_maker = Maker(items, seed)


def _make(i):
	return _worker_maker(i)


def _pool(items, seed, workers):
	return mp.get_context("fork").Pool(workers, initializer=_start_worker, initargs=(items, seed))


def collate(kind, made):
	if kind == "detect":
		return dict(frames=np.stack([i[0] for i in made]),
		            boxes=np.array([i[1] for i in made], dtype=object),
		            sizes=np.array([i[2] for i in made], np.int32))
	if kind == "resolution":
		return dict(x=np.stack([i[0] for i in made]), y=np.stack([i[1] for i in made]))
	return dict(x=np.stack([i[0] for i in made]), y=np.array([i[1] for i in made], np.int64))


def stream(items, seed, n, epochs, workers, first=0):
	"""Yields a new set of n items for each epoch: epoch e holds items e*n to (e+1)*n - 1 of the
	seed, so epoch 0 equals generate(items, seed, n); epochs are counted from first. The next epoch
	is made while the caller trains."""
	with _pool(items, seed, workers) as pool:
		pending = pool.map_async(_make, range(first * n, (first + 1) * n), chunksize=16)
		for e in range(first, first + epochs):
			made = pending.get()
			if e + 1 < first + epochs:
				pending = pool.map_async(_make, range((e + 1) * n, (e + 2) * n), chunksize=16)
			data = collate(items.kind, made)
			del made  # two copies of an epoch at once would not fit beside the next one
			yield data


def cache_name(items, seed, n):
	suffix = "".join("_%s%d" % (name, round(100 * share))
	                 for name, share in (("dense", items.dense_qr), ("logo", items.logo_qr), ("camera", items.camera),
	                                     ("bars", items.bars))
	                 if share)
	return "%s_%d_%d%s%s.npz" % (items.kind, seed, n, suffix, "_" + items.family if items.family else "")


def generate(items, seed, n, workers, cache=DEFAULT_CACHE):
	"""Returns the set, kept in the cache folder (None: not kept)."""
	path = os.path.join(cache, cache_name(items, seed, n)) if cache else None
	if path and os.path.exists(path):
		d = np.load(path, allow_pickle=True)
		return {k: d[k] for k in d.files}
	with _pool(items, seed, workers) as pool:
		out = collate(items.kind, pool.map(_make, range(n), chunksize=16))
	if path:
		os.makedirs(cache, exist_ok=True)
		np.savez(path, **out)
	return out
