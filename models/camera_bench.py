#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Camera-frame benchmark: frames of one QR code (or none) seen through synth.camera_model, in
subsets of one difficulty each, for kxbench and for network-level figures; and two subsets of a
linear code (EAN, UPC, Code 128, 39, 93, ITF, Codabar) or a PDF417 at any angle, printed plain,
on a label or on a screen.

  python3 models/camera_bench.py OUTDIR [--n 100] [--kxbench]

Writes OUTDIR/SUBSET/NAME.png with the expected text in NAME.txt (none in no_code), and
OUTDIR/truth.json: per frame the code's box (x0 y0 x1 y1, frame pixels) and the drawn camera
settings. Then prints, from the packed models run as evaluate.py runs them, the detection recall
at IoU >= 0.5 and the classes of the detected codes; with --kxbench also runs
build/bench/kxbench/kxbench (engine and zxing-cpp, one thread) and writes OUTDIR/kxbench.csv / .md.
Seeds 401 to 408: never used for training."""
import argparse
import json
import os
import subprocess
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import detect_targets  # noqa: E402
import evaluate  # noqa: E402
import symbols  # noqa: E402
import synth  # noqa: E402

BUILD = os.path.join(HERE, "..", "build")
DEG = np.pi / 180
# Per subset: seed, code side in a 1280-wide frame (scaled with the frame; small: in any frame), exposure gain, tilt
# (degrees), defocus (share of the module pitch), read noise, share with motion blur, module
# pitch of small codes, gamma.
SUBSETS = {
	"nominal": dict(seed=401, side=(110, 380), gain=(0.45, 1.2), tilt=(0, 25), defocus=(0, 0.25)),
	"small": dict(seed=402, side=(45, 110), gain=(0.45, 1.2), tilt=(0, 20), defocus=(0, 0.2), pitch=(1.2, 3.0)),
	"perspective": dict(seed=403, side=(140, 380), gain=(0.45, 1.2), tilt=(30, 50), defocus=(0, 0.2)),
	"blur_noise": dict(seed=404, side=(90, 300), gain=(0.3, 1.0), tilt=(0, 25), defocus=(0.25, 0.5),
	                   read_noise=(0.006, 0.015), motion=0.3),
	"low_light": dict(seed=405, side=(90, 350), gain=(0.1, 0.4), tilt=(0, 30), defocus=(0, 0.25), gamma=(1.0, 1.4)),
	"no_code": dict(seed=406, gain=(0.08, 1.2)),
	# Bars of 1.5 to 4 px a module (PDF417 1.5 to 3.5), turned any way in the frame.
	"linear": dict(seed=407, symbols="bars", gain=(0.45, 1.2), tilt=(0, 30), defocus=(0, 0.25), pitch=(1.5, 4.0)),
	"stacked": dict(seed=408, symbols="stacked", gain=(0.45, 1.2), tilt=(0, 30), defocus=(0, 0.25), pitch=(1.5, 3.5)),
}


def candidates(rng, n):
	"""n random texts with their QR module matrices (lengths 3 to 400: versions 1 to about 20)."""
	texts = []
	for _ in range(n):
		k = int(np.exp(rng.uniform(np.log(3), np.log(400))))
		texts.append("".join(rng.choice(list(symbols.ALPHABET), k)).strip() or "X")
	matrices = symbols.render([("QRCode", t) for t in texts])
	return [(t, m) for t, m in zip(texts, matrices) if m is not None]


def bar_candidates(rng, n, family):
	"""n linear or stacked symbols of the family ("bars", "stacked"), drawn as symbols.BAR_WEIGHTS
	weighs them: (format, text a reader reports, module matrix)."""
	names = [f for f in symbols.BAR_WEIGHTS if (f in symbols.STACKED) == (family == "stacked")]
	p = np.array([symbols.BAR_WEIGHTS[f] for f in names])
	formats = [str(f) for f in rng.choice(names, n, p=p / p.sum())]
	jobs = [(f, symbols.bar_text(rng, f)) for f in formats]
	return [(f, text, m) for f, (m, text) in zip(formats, symbols.render_read(jobs)) if m is not None and text]


def place_bars(rng, img, cfg, w, h, candidate):
	"""One linear or stacked symbol at about the frame's centre, any way round: (its record, the
	text a reader reports, its module pitch)."""
	fmt, text, modules = candidate
	pitch = float(rng.uniform(*cfg["pitch"])) * max(w, h) / 1280
	side = pitch * modules.shape[1]
	k = int(np.ceil(pitch)) + 1  # drawn at most twice as large as seen
	sym, outline = symbols.printed_bars(rng, fmt, modules, modules.shape[1] * k, readable=True)
	centre = (w / 2 + rng.uniform(-0.12, 0.12) * w, h / 2 + rng.uniform(-0.12, 0.12) * h)
	tilt = float(rng.uniform(*cfg["tilt"])) * DEG
	pts, _ = synth.place_symbol(rng, img, sym, outline, centre, side, angle=rng.uniform(0, 2 * np.pi), persp=0.0,
	                            tilt=tilt, distance=rng.uniform(2.0, 5.0) * side)
	box = synth.box_of(pts)
	rec = dict(box=[round(float(v), 1) for v in box], side=round(side, 1), modules=int(modules.shape[1]),
	           pitch=round(pitch, 2), tilt=round(tilt / DEG, 1), format=fmt)
	return rec, text, pitch


def qr_placer(rng, name, cfg, n):
	"""Places frame i's QR code (none in no_code): (its record, its text, its module pitch)."""
	pool = candidates(rng, 6 * n) if name != "no_code" else []
	used = set()
	u = lambda key: float(rng.uniform(*cfg[key])) if key in cfg else None  # noqa: E731

	def place(img, w, h):
		if name == "no_code":
			return {}, None, None
		side = u("side") * (1.0 if "pitch" in cfg else max(w, h) / 1280)  # small: pixels in any frame
		if "pitch" in cfg:
			pitch = u("pitch")
			want = side / pitch
		else:
			want = float(rng.uniform(21, 57))
		free = [j for j in range(len(pool)) if j not in used]
		j = min(free, key=lambda j: abs(pool[j][1].shape[1] - want) + rng.random())
		used.add(j)
		text, modules = pool[j]
		mods = modules.shape[1]
		pitch = side / mods
		quiet = int(rng.integers(2, 5))
		k = int(np.ceil(pitch)) + 1  # drawn at most twice as large as seen
		sym, outline = symbols.blown_up(modules, k, quiet)
		centre = (w / 2 + rng.uniform(-0.12, 0.12) * w, h / 2 + rng.uniform(-0.12, 0.12) * h)
		tilt = u("tilt") * DEG
		pts, _ = synth.place_symbol(rng, img, sym, outline, centre, side, persp=0.0, tilt=tilt,
		                            distance=rng.uniform(2.0, 5.0) * side)
		box = synth.box_of(pts)
		return dict(box=[round(float(v), 1) for v in box], side=round(side, 1), modules=mods, pitch=round(pitch, 2),
		            tilt=round(tilt / DEG, 1)), text, pitch
	return place


def make_subset(out, name, cfg, n):
	rng = np.random.default_rng(cfg["seed"])
	if "symbols" in cfg:
		pool = bar_candidates(rng, 2 * n, cfg["symbols"])
		count = iter(range(n))
		place = lambda img, w, h: place_bars(rng, img, cfg, w, h, pool[next(count) % len(pool)])  # noqa: E731
	else:
		place = qr_placer(rng, name, cfg, n)
	truth = {}
	folder = os.path.join(out, name)
	os.makedirs(folder, exist_ok=True)
	for i in range(n):
		h, w = synth.camera_frame_shape(rng)
		img = synth.background(rng, h, w)
		gain = float(np.exp(rng.uniform(*np.log(cfg["gain"]))))
		rec = dict(frame=[w, h], gain=round(gain, 3))
		placed, text, pitch = place(img, w, h)
		rec.update(placed)
		fname = "%s%03d" % (name, i)
		truth[fname] = photograph(rng, cfg, folder, fname, img, pitch, gain, rec, text)
	return truth


def photograph(rng, cfg, folder, fname, img, pitch, gain, rec, text):
	"""The scene through the camera model into FNAME.png, its text (None: no code) into FNAME.txt;
	returns the record with the code's contrast as it reached the frame."""
	u = lambda key: float(rng.uniform(*cfg[key])) if key in cfg else None  # noqa: E731
	defocus = u("defocus") if "defocus" in cfg else None
	motion = (float(rng.uniform(2, 6)) if rng.random() < cfg["motion"] else 0.0) if "motion" in cfg else 0.0
	frame = synth.camera_model(rng, img, pitch, gain=gain, defocus=defocus, read_noise=u("read_noise"), motion=motion,
	                           gamma=u("gamma"))
	cv2.imwrite(os.path.join(folder, fname + ".png"), frame)
	if text is not None:
		with open(os.path.join(folder, fname + ".txt"), "w") as f:
			f.write(text)
		# The code's own contrast as it reached the frame (median of the light and dark modules).
		x0, y0, x1, y1 = [int(v) for v in rec["box"]]
		patch = frame[max(0, y0):y1, max(0, x0):x1]
		lo, hi = np.percentile(patch, (10, 90)) if patch.size else (0, 0)
		rec["code_span"] = int(hi - lo)
	return rec


def figures(out, truth, models=HERE, backend=None):
	"""Per subset: detection recall at IoU >= 0.5 (any box), frames with any box, and the classes
	the engine's code classifier gives the best-matching box's crop (its own: "qrcode", "othercode"
	for the linear and stacked subsets). models, backend: as evaluate.py's."""
	cv2.setNumThreads(1)
	det, cls, graph = (evaluate.Packed(k, models, backend) for k in ("detect", "codeclass", "graphclass"))
	res = {}
	for name, frames in truth.items():
		hit = codes = any_box = qr = own = graph_right = 0
		own_class = 3 if "symbols" in SUBSETS.get(name, {}) else 0
		classes, per_frame = {}, {}
		for fname, rec in frames.items():
			frame = cv2.imread(os.path.join(out, name, fname + ".png"), cv2.IMREAD_GRAYSCALE)
			inp, scale = evaluate.engine_detector_input(frame)
			boxes, _ = detect_targets.decode(det(inp))
			any_box += len(boxes) > 0
			g = graph(cv2.resize(frame, (224, 224), interpolation=cv2.INTER_LINEAR))[0].ravel()
			graph_right += int((g[1] > g[0]) == ("box" not in rec))  # class 1: no code
			if "box" not in rec:
				continue
			codes += 1
			gt = np.float32(rec["box"]) * scale
			ious = [detect_targets.iou_xyxy(gt, (b[0], b[1], b[0] + b[2], b[1] + b[3])) for b in boxes]
			per_frame[fname] = dict(iou=round(float(max(ious)), 3) if ious else 0.0)
			if not ious or max(ious) < 0.5:
				continue
			hit += 1
			bx, by, bw, bh = boxes[int(np.argmax(ious))] / scale
			x0, y0 = int(max(0, bx)), int(max(0, by))
			x1, y1 = int(min(frame.shape[1], bx + bw)), int(min(frame.shape[0], by + bh))
			crop = cv2.resize(frame[y0:max(y1, y0 + 1), x0:max(x1, x0 + 1)], (96, 96), interpolation=cv2.INTER_LINEAR)
			q = np.clip(np.floor(crop.astype(np.float32) / 255 * np.float32(254.99998) + 0.5), 0, 255).astype(np.uint8)
			c = int(np.argmax(cls(q)[0].ravel()))
			classes[c] = classes.get(c, 0) + 1
			per_frame[fname]["class"] = c
			qr += c == 0
			own += c == own_class
		res[name] = dict(frames=len(frames), codes=codes, detected=hit, recall=hit / max(codes, 1),
		                 frames_with_box=any_box, classified_qr=qr, classified_own=own, image_class_right=graph_right,
		                 qr_of_detected=qr / max(hit, 1),
		                 class_histogram={int(k): v for k, v in sorted(classes.items())}, per_frame=per_frame)
	return res


def run_kxbench(out):
	env = dict(os.environ, KX_ADAPTER_THREADS="1", KX_LOG="none")
	folders = [os.path.join(out, s) for s in SUBSETS]
	kxbench = os.path.join(BUILD, "bench", "kxbench", "kxbench")
	md = subprocess.run([kxbench, "--readers", "engine,zxing", "--markdown",
	                     "--csv", os.path.join(out, "kxbench.csv")] + folders,
	                    capture_output=True, text=True, check=True, env=env).stdout
	with open(os.path.join(out, "kxbench.md"), "w") as f:
		f.write(md)
	return md


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("out")
	ap.add_argument("--n", type=int, default=100, help="frames per subset")
	ap.add_argument("--only", default=",".join(SUBSETS), help="subsets to make")
	ap.add_argument("--no-generate", action="store_true", help="reuse OUT's frames (figures for other models)")
	ap.add_argument("--kxbench", action="store_true", help="also run kxbench on the frames")
	ap.add_argument("--models", default=HERE, help="folder of the model files the figures run (evaluate.py's)")
	ap.add_argument("--backend", default=None, help="run them through the CPU adapter's backend (evaluate.py's)")
	a = ap.parse_args()
	path = os.path.join(a.out, "truth.json")
	if a.no_generate:
		with open(path) as f:
			truth = json.load(f)
	else:
		truth = {}
		if os.path.exists(path):  # subsets made again replace theirs only
			with open(path) as f:
				truth = json.load(f)
		truth.update({s: make_subset(a.out, s, SUBSETS[s], a.n) for s in a.only.split(",")})
		with open(path, "w") as f:
			json.dump(truth, f, indent=0)
	res = figures(a.out, truth, a.models, a.backend)
	with open(os.path.join(a.out, "figures.json"), "w") as f:
		json.dump(res, f, indent=1)
	print("| subset | frames | codes | detected (IoU >= 0.5) | frames with a box | detected classified as their kind "
	      "| image class right |")
	print("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
	for s, r in res.items():
		print("| %s | %d | %d | %d (%.0f %%) | %d | %d (%.0f %%) | %d |" % (
			s, r["frames"], r["codes"], r["detected"], 100 * r["recall"], r["frames_with_box"], r["classified_own"],
			100 * r["classified_own"] / max(r["detected"], 1), r["image_class_right"]))
	if a.kxbench:
		print(run_kxbench(a.out))


if __name__ == "__main__":
	main()
