# SPDX-License-Identifier: Apache-2.0
"""Network-level figures of the four packed models, computed the way the engine would see them:
each container's graph runs in cv2.dnn (one thread) with the container's input and output
quantization applied, then the engine's decoding of the outputs.

Sets: held-out synthetic sets (seeds other than the training seeds) and, for evaluation only,
the shared test photos placed at the centre of 1280 x 720 frames.
Usage: python3 evaluate.py [--testdata DIR] [--n N] [--json OUT] [--models DIR] [--backend NAME]
--models takes the four files from DIR; --backend runs them through the CPU adapter's backend
(onednn, xnnpack, opencv; cpuadapter.py) instead of cv2.dnn, so 8-bit (version-2) files run in
8 bits."""
import argparse
import glob
import json
import os
import time
from dataclasses import replace

import cv2
import numpy as np

import cpuadapter
import datasets
import detect_targets
import kxnn
import plans
import registry
import symbols

HERE = os.path.dirname(os.path.abspath(__file__))
WORKERS = 4
CODE_SETS = ("qrcode-2", "datamatrix-1", "aztec-1", "pdf417-1", "ean13-1")


class Packed:
	"""A model container run as the adapter runs it: by cv2.dnn, or by the adapter's backend."""

	def __init__(self, key, folder=HERE, backend=None):
		entry = registry.MODELS[key]
		path = os.path.join(folder, entry["file"])
		with open(path, "rb") as f:
			_, self.inputs, self.outputs, graph = kxnn.unpack(f.read())
		self.adapter = cpuadapter.AdapterModel(path, backend=backend) if backend else None
		self.net = None if backend else cv2.dnn.readNetFromONNX(np.frombuffer(graph, np.uint8))
		self.names = [t.name for t in self.outputs]

	def __call__(self, q):
		"""q: input bytes (H, W); returns each output dequantized, (H, W, C)."""
		if self.adapter is not None:
			return [((b.astype(np.float32) + d.offset) * d.scale).astype(np.float32)
			        for b, d in zip(self.adapter(q), self.outputs)]
		t = self.inputs[0]
		x = ((q.astype(np.float32) + t.offset) * t.scale)[None, None]
		self.net.setInput(x)
		outs = []
		for o, declared in zip(self.net.forward(self.names), self.outputs):
			o = o.reshape(declared.dims[0], declared.dims[3], declared.dims[1], declared.dims[2])[0].transpose(1, 2, 0)
			b = np.clip(np.round(o / declared.scale) - declared.offset, 0, 255)
			outs.append(((b + declared.offset) * declared.scale).astype(np.float32))
		return outs


def engine_detector_input(frame):
	"""The frame scaled into the top-left of 640 x 480 (bilinear), black elsewhere; and the scale."""
	rows, cols = frame.shape
	scale = min(np.float32(640) / np.float32(cols), np.float32(480) / np.float32(rows))
	nw, nh = int(scale * cols), int(scale * rows)
	small = cv2.resize(frame, (nw, nh), interpolation=cv2.INTER_LINEAR)
	out = np.zeros((480, 640), np.uint8)
	out[:nh, :nw] = small
	return out, float(scale)


def engine_central_box(boxes, scale, cols, rows):
	"""The box the engine keeps in centre mode (frame pixels, x y w h), or None."""
	inv = 1.0 / scale
	best, chosen = 2147483647, None
	for bx, by, bw, bh in boxes[:1000]:
		x, y = max(bx * inv, 0.0), max(by * inv, 0.0)
		w, h = bw * inv, bh * inv
		w = cols - x if x + w > cols else w
		h = rows - y if y + h > rows else h
		dx, dy = int(x + 0.5 * w) - cols // 2, int(y + 0.5 * h) - rows // 2
		d = int(float(dx) ** 2 + float(dy) ** 2)
		if d > best:
			continue
		best = d
		if x >= 8 and y >= 8 and x + w <= cols - 8 and y + h <= rows - 8:
			chosen = (int(x), int(y), int(w), int(h))
	return chosen


def held_out(key, n):
	"""The held-out set of a model (its own seed, never trained on), cached in models/cache."""
	plan = plans.PLANS[key]
	return datasets.generate(plan.items, plan.eval_seed, n, WORKERS)


def eval_detect(det, n):
	data = held_out("detect", n)
	return detect_targets.detection_figures(map(det, data["frames"]), data["boxes"])


def eval_classes(cls, n):
	data = held_out("codeclass", n)
	pred = np.array([int(np.argmax(cls(x)[0].ravel())) for x in data["x"]])
	y = data["y"]
	return {"accuracy_5_classes": float((pred == y).mean()),
	        "qr_vs_not_qr": float(((pred == 0) == (y == 0)).mean()), "items": int(len(y)),
	        "per_class_accuracy": {int(c): float((pred[y == c] == c).mean()) for c in np.unique(y)}}


def eval_families(det, cls, n):
	"""Per family of codes (symbols.FAMILIES: QR, matrix, linear, stacked), held-out frames and
	crops with codes of that family alone, half of them through the camera model: detection recall
	and the share of crops classified as their class ("qrcode", else "othercode")."""
	res = {}
	for family in symbols.FAMILIES[1:]:
		plan = plans.PLANS["detect"]
		data = datasets.generate(replace(plan.items, family=family, camera=0.5), plan.eval_seed, n, WORKERS)
		figures = detect_targets.detection_figures(map(det, data["frames"]), data["boxes"])
		plan = plans.PLANS["codeclass"]
		crops = datasets.generate(replace(plan.items, family=family, camera=0.5), plan.eval_seed, n, WORKERS)
		pred = np.array([int(np.argmax(cls(x)[0].ravel())) for x in crops["x"]])
		coded = crops["y"] != 4
		want = symbols.QR if family == "qr" else symbols.OTHER
		figures.update(classified_as_their_class=float((pred[coded] == want).mean()), crops=int(coded.sum()))
		res[family] = figures
	return res


def eval_graph(graph, n):
	data = held_out("graphclass", n)
	pred = np.array([int(g[0].ravel()[1] > g[0].ravel()[0]) for g in map(graph, data["x"])])
	return {"accuracy": float((pred == data["y"]).mean()), "items": int(len(pred))}


def psnr(a, b):
	mse = np.mean((a.astype(np.float32) - b.astype(np.float32)) ** 2)
	return 10 * np.log10(255.0 ** 2 / max(mse, 1e-6))


def eval_resolution(sr, n):
	data = held_out("resolution", n)
	p_net, p_bic = [], []
	for x, y in zip(data["x"], data["y"]):
		out = sr(x)[0][..., 0]
		q = np.clip(np.round(out / registry.SR_Q[1]), 0, 255).astype(np.uint8)
		bic = cv2.resize(x, (192, 192), interpolation=cv2.INTER_CUBIC)
		p_net.append(psnr(q, y))
		p_bic.append(psnr(bic, y))
	return {"psnr_network": float(np.mean(p_net)), "psnr_bicubic": float(np.mean(p_bic)), "items": int(n)}


def framed(photo, rng=None):
	"""The photo at the centre of a 1280 x 720 mid-gray frame (scaled down to fit if larger)."""
	frame = np.full((720, 1280), 128, np.uint8)
	h, w = photo.shape
	k = min(1.0, 1240 / w, 680 / h)
	if k < 1.0:
		photo = cv2.resize(photo, (int(w * k), int(h * k)), interpolation=cv2.INTER_AREA)
		h, w = photo.shape
	y, x = (720 - h) // 2, (1280 - w) // 2
	frame[y:y + h, x:x + w] = photo
	return frame, (x, y, x + w, y + h)


def photos_of(testdata, name):
	out = []
	for path in sorted(glob.glob(os.path.join(testdata, "photos", name, "*"))):
		if path.endswith(".txt"):
			continue
		img = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
		if img is not None:
			out.append((os.path.basename(path), img))
	return out


def eval_testdata(testdata, det, cls, graph):
	res = {}
	for name in CODE_SETS + ("falsepositives-1",):
		photos = photos_of(testdata, name)
		detected = chosen_n = qr = graph0 = graph0_raw = 0
		classes = []
		for _, photo in photos:
			frame, place = framed(photo)
			inp, scale = engine_detector_input(frame)
			boxes, _ = detect_targets.decode(det(inp))
			# A box counts as on the photo when its centre lies inside the photo's place.
			on_photo = [b for b in boxes if place[0] <= (b[0] + b[2] / 2) / scale <= place[2]
			            and place[1] <= (b[1] + b[3] / 2) / scale <= place[3]]
			detected += len(on_photo) > 0 if name != "falsepositives-1" else len(boxes) > 0
			box = engine_central_box(boxes, scale, 1280, 720)
			if box is not None:
				chosen_n += 1
				x, y, w, h = box
				crop = cv2.resize(frame[y:y + h, x:x + w], (96, 96), interpolation=cv2.INTER_LINEAR)
				v = crop.astype(np.float32) / 255  # the engine's preparation, then its input quantization
				q = np.clip(np.floor(v * np.float32(254.99998) + 0.5), 0, 255).astype(np.uint8)
				c = int(np.argmax(cls(q)[0].ravel()))
				classes.append(c)
				qr += c == 0
			g = cv2.resize(frame, (224, 224), interpolation=cv2.INTER_LINEAR)
			s = graph(g)[0].ravel()
			graph0 += s[1] <= s[0]
			g = cv2.resize(photo, (224, 224), interpolation=cv2.INTER_LINEAR)
			s = graph(g)[0].ravel()
			graph0_raw += s[1] <= s[0]
		n = max(len(photos), 1)
		res[name] = {"photos": len(photos), "detected_on_photo": detected / n, "engine_box": chosen_n / n,
		             "classified_qr_of_engine_boxes": qr / max(chosen_n, 1),
		             "class_histogram": {int(c): classes.count(c) for c in sorted(set(classes))},
		             "graph_class0_framed": graph0 / n, "graph_class0_raw": graph0_raw / n}
	return res


def speed(model, shape, runs=30):
	cv2.setNumThreads(1)
	q = np.random.default_rng(0).integers(0, 256, shape).astype(np.uint8)
	for _ in range(3):
		model(q)
	t = time.perf_counter()
	for _ in range(runs):
		model(q)
	return (time.perf_counter() - t) / runs * 1000


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("--testdata", default=os.path.join(HERE, "..", "..", "shared", "testdata"))
	ap.add_argument("--n", type=int, default=1000)
	ap.add_argument("--json", default=os.path.join(HERE, "work", "evaluation.json"))
	ap.add_argument("--only", default="detect,codeclass,graphclass,resolution,testdata,speed",
	               help="also families: detection recall and classes per family of codes")
	ap.add_argument("--models", default=HERE, help="folder of the four files")
	ap.add_argument("--backend", default=None, help="run through the CPU adapter's backend")
	a = ap.parse_args()
	cv2.setNumThreads(1)
	det, cls, graph, sr = (Packed(k, a.models, a.backend) for k in ("detect", "codeclass", "graphclass", "resolution"))
	only = a.only.split(",")
	res = {}
	if "detect" in only:
		res["detect"] = eval_detect(det, a.n)
	if "codeclass" in only:
		res["codeclass"] = eval_classes(cls, 3 * a.n)
	if "families" in only:
		res["families"] = eval_families(det, cls, a.n)
	if "graphclass" in only:
		res["graphclass"] = eval_graph(graph, 2 * a.n)
	if "resolution" in only:
		res["resolution"] = eval_resolution(sr, a.n)
	if "testdata" in only and os.path.isdir(a.testdata):
		res["testdata"] = eval_testdata(a.testdata, det, cls, graph)
	if "speed" in only:
		res["python_cv2dnn_ms_one_thread"] = {
			"detect": speed(det, (480, 640)), "codeclass": speed(cls, (96, 96)),
			"graphclass": speed(graph, (224, 224)), "resolution": speed(sr, (96, 96))}
	os.makedirs(os.path.dirname(a.json), exist_ok=True)
	with open(a.json, "w") as f:
		json.dump(res, f, indent=1)
	print(json.dumps(res, indent=1))


if __name__ == "__main__":
	main()
