#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Quantization-aware fine-tuning: a network's ONNX graph run in torch with every tensor the
adapter holds in 8 bits rounded as the adapter rounds it, its weights and biases trained through
the rounding (straight-through), and written back as a version-2 container whose float graph
holds the rounded weights (so round(w / scale) gives the trained integers back exactly).

What is rounded, as the adapter's oneDNN and XNNPACK backends do (models/README.md, version 2):
  weights  per output channel, scale = largest |w| of the channel / 127, q = round(w / scale)
  biases   to int32 in units of input scale x weight scale
  values   the tensors of the quantization section: q = clamp(round(v / scale) + zero point,
           0, 255), with the section's scale and zero point (a ReLU output zero point 0, any
           other 128); a tensor only a ReLU reads is folded into it, so only the ReLU's output is
           rounded; a nearest enlargement keeps its input's bytes.
The section starts as quantize.py's post-training tables of the float file; with --learn-scales
the values' scales train too (zero points stay).

Fine-tuning runs on the plan's generated items (plans.py, the record's qat), half through the
camera model, from item epochs no other run of the plan uses, with the float network as teacher
beside the task's loss. The detector's objectness shift is then chosen again in 8 bits through
the adapter (calibrate.py's rule on the plan's calibration frames).

  /usr/bin/python3 models/qat.py KEY [--source FILE] [--out DIR] [--work DIR] [--epochs N] ...

KEY: detect or codeclass. KX_TRAIN_THREADS and KX_GEN_WORKERS as for train.py: the same command
with the same thread count gives the same file."""
import argparse
import os
import sys
import time
from dataclasses import replace

import numpy as np
import onnx
import torch
import torch.nn.functional as F
from onnx import numpy_helper

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import calibrate  # noqa: E402
import cpuadapter  # noqa: E402
import datasets  # noqa: E402
import detect_targets  # noqa: E402
import kxnn  # noqa: E402
import plans  # noqa: E402
import quantize  # noqa: E402
import registry  # noqa: E402
import train  # noqa: E402

DEFAULT_OUT = os.path.join(HERE, "..", "build", "qat")


def fake_value(v, scale, zero_point):
	"""v rounded to the 8-bit value (q - zero point) x scale; the gradient passes inside the range
	(and reaches a trained scale as in learned step size quantization)."""
	t = torch.clamp(v / scale, float(-zero_point), float(255 - zero_point))
	return (t + (torch.round(t) - t).detach()) * scale


def _straight(x, rounded):
	return x + (rounded - x).detach()


def channel_scales(w, axis):
	"""quantize.weight_scales in torch: largest |w| per output channel / 127 in float64, then float32."""
	m = torch.movedim(w.detach(), axis, 0).reshape(w.shape[axis], -1).abs().amax(1).double() / 127.0
	top = m.max()
	return torch.where(m > 0, m, top if top > 0 else torch.ones_like(m)).float().to(w.dtype)


def fake_weights(w, scales, axis):
	shape = [1] * w.dim()
	shape[axis] = -1
	s = scales.reshape(shape)
	return _straight(w, torch.clamp(torch.round(w / s), -127, 127) * s)


def fake_bias(b, unit):
	"""The bias as the adapter's int32: round(b / unit) units (unit = input scale x weight scale, double)."""
	u = unit.double()
	return _straight(b, (torch.round(b.double() / u) * u).to(b.dtype))


class QatNet(torch.nn.Module):
	"""An ONNX graph of one of our networks with its weighted nodes' weights and biases as
	parameters, run with the rounding of a quantization section."""

	def __init__(self, onnx_bytes, quantization, learn_scales=False):
		super().__init__()
		self.graph = quantize.Graph(onnx_bytes)
		weighted = self.graph.weighted()
		self.axes = {w: axis for w, (_, axis) in weighted.items()}
		self.quantized = set(quantization.weights)
		self.zero_points = {name: zp for name, (_, zp) in quantization.values.items()}
		self.params = torch.nn.ParameterDict()
		self.keys = {}
		self.bias_of = {}
		for w, (node, _) in weighted.items():
			self._param(w)
			if len(node.input) > 2 and node.input[2]:
				self._param(node.input[2])
				self.bias_of[w] = (node.input[2], node.input[0])
		self.shared = self._shared_scales(quantization)
		self.scales = torch.nn.ParameterDict()
		self.scale_keys, self.learned = {}, set()
		fixed = set(self.graph.outputs) | {self.graph.input}  # the container's quantization
		for i, (name, (scale, _)) in enumerate(quantization.values.items()):
			key = "s%d" % i
			self.scale_keys[name] = key
			if learn_scales and name not in fixed and name not in self.shared:
				# Trained as its logarithm: a step moves every scale by the same share.
				self.learned.add(key)
				self.scales[key] = torch.nn.Parameter(torch.tensor(np.log(scale), dtype=torch.float64))
			else:
				self.scales[key] = torch.nn.Parameter(torch.tensor(float(scale)), requires_grad=False)

	def _param(self, name):
		key = "p%d" % len(self.keys)
		self.keys[name] = key
		self.params[key] = torch.nn.Parameter(self.graph.consts[name].clone().float())

	def _shared_scales(self, quantization):
		"""A nearest enlargement holds its input's bytes: its scale is its input's."""
		out = {}
		for name, node in quantize.held_values(self.graph).items():
			if node is not None and node.op_type == "Resize" and name in quantization.values:
				out[name] = node.input[0]
		return out

	def scale(self, name):
		key = self.scale_keys[self.shared.get(name, name)]
		return torch.exp(self.scales[key]).float() if key in self.learned else self.scales[key]

	def quantization(self):
		return {name: (self.scale(name), self.zero_points[name]) for name in self.zero_points}

	def rounded_weights(self):
		"""{initializer: tensor} of every weight and bias as the adapter runs it, and the weights' scales."""
		out, scales = {}, {}
		for w, key in self.keys.items():
			if w not in self.axes:
				continue
			p = self.params[key]
			if w not in self.quantized:
				out[w] = p
				if w in self.bias_of:
					out[self.bias_of[w][0]] = self.params[self.keys[self.bias_of[w][0]]]
				continue
			s = channel_scales(p, self.axes[w])
			scales[w] = s
			out[w] = fake_weights(p, s, self.axes[w])
			if w in self.bias_of:
				b, x = self.bias_of[w]
				out[b] = fake_bias(self.params[self.keys[b]], self.scale(x).detach().double() * s.double())
		return out, scales

	def forward(self, x):
		x = x.to(self.params[next(iter(self.params))].dtype)
		weights, _ = self.rounded_weights()
		rounding = self.quantization()
		return self.graph.run(x, rounding=rounding, weights=weights,
		                      rounder=lambda v, q: fake_value(v, q[0], q[1]))

	def export(self):
		"""(ONNX bytes with the rounded weights and biases, the Quantization to pack beside them)."""
		with torch.no_grad():
			weights, scales = self.rounded_weights()
			model = onnx.ModelProto()
			model.CopyFrom(self.graph.model)
			for init in model.graph.initializer:
				if init.name in weights:
					init.CopyFrom(numpy_helper.from_array(weights[init.name].detach().float().numpy(), init.name))
			values = {name: (float(np.float32(float(s))), int(zp)) for name, (s, zp) in self.quantization().items()}
			ws = {w: [float(v) for v in s.numpy()] for w, s in scales.items()}
		return model.SerializeToString(), kxnn.Quantization(values, ws)

	def shift_objectness(self, shift):
		"""calibrate.apply_shift on the graph: the objectness bias of the three heads."""
		with torch.no_grad():
			for name in [t.name for t in registry.MODELS["detect"]["outputs"]]:
				node = self.graph.producer()[name]
				self.params[self.keys[node.input[2]]][4] += shift


def teacher_outputs(graph, x):
	with torch.no_grad():
		return graph.run(x)


def distill_detect(student, teacher, npos):
	"""How far the student's heads are from the float network's where they matter: the objectness
	as a Bernoulli divergence from the teacher's probability, the box distances where the teacher
	sees a code."""
	kl, reg = 0.0, 0.0
	for s, t in zip(student, teacher):
		p = torch.sigmoid(t[:, 4])
		kl = kl + (F.binary_cross_entropy_with_logits(s[:, 4], p, reduction="sum") -
		           F.binary_cross_entropy_with_logits(t[:, 4], p, reduction="sum"))
		m = (p > 0.1).float().unsqueeze(1)
		reg = reg + (torch.abs(s[:, :4] - t[:, :4]) * m).sum() / 4
	return (kl + reg) / npos


def detect_step(net, teacher, data, idx, rng, distill):
	x, tg = train.detect_batch(data, idx, rng)
	out = net(x)
	obj, reg = train.detect_loss(out, tg)
	loss = obj + reg
	if distill:
		npos = max(float(sum((o == 1).sum() for o, _ in tg)), 1.0)
		loss = loss + distill * distill_detect(out, teacher_outputs(teacher, x), npos)
	return loss


def classify_step(net, teacher, data, idx, rng, distill):
	xs = data["x"][idx]
	if rng.random() < 0.5:
		xs = xs[:, :, ::-1]
	x = torch.from_numpy(np.ascontiguousarray(xs)).float().unsqueeze(1) / 255.0
	logits = net(x)[0]
	loss = F.cross_entropy(logits, torch.from_numpy(data["y"][idx]), label_smoothing=0.05)
	if distill:
		t = teacher_outputs(teacher, x)[0]
		loss = loss + distill * F.kl_div(F.log_softmax(logits, 1), F.softmax(t, 1), reduction="batchmean")
	return loss


STEPS = {"detect": detect_step, "codeclass": classify_step}


def log(msg):
	print(time.strftime("%H:%M:%S"), msg, flush=True)


def fine_tune(key, net, teacher, q, run, learn_scales_lr, stop_after=None, bars=0.0):
	plan = plans.PLANS[key]
	torch.manual_seed(q.torch_seed)
	rng = np.random.default_rng(q.batch_seed)
	weights = [p for p in net.params.values()]
	groups = [{"params": weights, "lr": q.lr}]
	scales = [s for s in net.scales.values() if s.requires_grad]
	if scales:
		groups.append({"params": scales, "lr": learn_scales_lr})
	opt = torch.optim.AdamW(groups, weight_decay=0.0)
	steps = q.epochs * (q.n // plan.batch)
	sched = torch.optim.lr_scheduler.LambdaLR(
		opt, lambda s: min(1.0, (s + 1) / 100) * 0.5 * (1 + np.cos(np.pi * min(1.0, s / steps))))
	sets = datasets.stream(replace(plan.with_camera(q.camera), bars=bars), plan.seed, q.n, q.epochs, run.workers,
	                       first=q.first)
	step_loss = STEPS[key]
	for epoch, data in enumerate(sets):
		t1 = time.time()
		mean = train.run_epoch(lambda idx: step_loss(net, teacher, data, idx, rng, q.distill), q.n, plan.batch, rng, opt,
		                       sched)
		log("%s qat epoch %d/%d loss %.4f (%.0f s)" % (key, epoch + 1, q.epochs, mean, time.time() - t1))
		torch.save(net.state_dict(), os.path.join(run.work, "%s-qat.pt" % key))
		if epoch + 1 == stop_after:
			break


def adapter_heads(path, frames, backend="onednn"):
	"""The detector's heads per frame as the engine reads them, from the adapter on this backend."""
	model = cpuadapter.AdapterModel(path, backend=backend)
	outs = model.outputs
	heads = []
	for f in frames:
		heads.append([((b.astype(np.float32) + o.offset) * o.scale) for b, o in zip(model(f), outs)])
	model.close()
	return heads


def calibrate_in_8_bits(net, entry, folder, frames, boxes, around=0.3):
	"""The objectness shift chosen by calibrate.py's rule on the heads the adapter gives in 8 bits:
	first on the unshifted heads moved by each shift, then exactly (packed and run again) for the
	shifts within `around` of that choice."""
	path = write(net, entry, folder)
	heads = adapter_heads(path, frames)
	table = [(float(s),) + calibrate.figures(heads, boxes, s) for s in calibrate.SHIFTS]
	first = table[_choice(table)][0]
	exact = []
	for s in calibrate.SHIFTS[np.abs(calibrate.SHIFTS - first) <= around + 1e-9]:
		net.shift_objectness(float(s))
		exact.append((float(s),) + calibrate.figures(adapter_heads(write(net, entry, folder), frames), boxes, 0.0))
		net.shift_objectness(-float(s))
	best = exact[_choice(exact)]
	for s, r, f in exact:
		log("detect 8-bit shift %+.2f: recall %.4f, code-free frames with a box %.4f" % (s, r, f))
	net.shift_objectness(best[0])
	log("detect objectness moved by %+.2f in 8 bits (first guess %+.2f)" % (best[0], first))
	return best


def _choice(table):
	score = [(r >= calibrate.WANT_RECALL and f <= calibrate.WANT_FREE,
	          -(max(0, calibrate.WANT_RECALL - r) + max(0, f - calibrate.WANT_FREE)), r) for _, r, f in table]
	return max(range(len(table)), key=lambda i: score[i])


def write(net, entry, folder):
	graph, section = net.export()
	path = os.path.join(folder, entry["file"])
	os.makedirs(folder, exist_ok=True)
	with open(path, "wb") as f:
		f.write(kxnn.pack(entry["name"], entry["inputs"], entry["outputs"], graph, section))
	return path


def agreement(net, path, frames, backend="onednn"):
	"""How far the adapter's output bytes are from the torch rounding's: (mean, largest) steps."""
	model = cpuadapter.AdapterModel(path, backend=backend)
	diffs = []
	with torch.no_grad():
		for f in frames:
			x = torch.from_numpy(f.astype(np.float32) / 255.0)[None, None]
			mine = net(x)
			for t, o, b in zip(mine, model.outputs, model(f)):
				t = t[0].permute(1, 2, 0) if t.dim() == 4 else t[0].reshape(1, 1, -1)
				want = torch.clamp(torch.round(t / o.scale) - o.offset, 0, 255).numpy()
				diffs.append(np.abs(want - b.astype(np.float32)).ravel())
	model.close()
	d = np.concatenate(diffs)
	return float(d.mean()), float(d.max()), float((d > 0).mean())


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("key", choices=sorted(STEPS))
	ap.add_argument("--source", help="the float (or 8-bit) container; default the shipped file")
	ap.add_argument("--out", default=DEFAULT_OUT, help="folder of the version-2 file")
	ap.add_argument("--work", default=os.path.join(HERE, "work"))
	ap.add_argument("--epochs", type=int)
	ap.add_argument("--n", type=int, help="items an epoch")
	ap.add_argument("--quick", action="store_true", help="a smoke run: the plan's quick calibration frames")
	ap.add_argument("--lr", type=float)
	ap.add_argument("--distill", type=float)
	ap.add_argument("--learn-scales", type=float, default=0.0,
	                help="rate of the values' scales' logarithms (0: the tables' scales stay)")
	ap.add_argument("--stop-after", type=int,
	                help="end after this many epochs of the schedule of --epochs (the learning rate as for all of them)")
	ap.add_argument("--state", help="start from these saved weights and scales (WORK/KEY-qat.pt); with --epochs 0 only pack them")
	ap.add_argument("--calibration", type=int, default=256, help="calibration items of the starting tables")
	ap.add_argument("--bars", type=float, default=0.0,
	                help="share of the items' othercode symbols drawn linear and stacked (a source tuned with them: "
	                     "its plan's bars record), in the fine-tuning and the objectness calibration")
	a = ap.parse_args()
	plan = plans.PLANS[a.key]
	entry = registry.MODELS[a.key]
	run = train.Run(out=os.path.abspath(a.out), work=os.path.abspath(a.work), cache=datasets.DEFAULT_CACHE,
	                threads=int(os.environ.get("KX_TRAIN_THREADS", "6")),
	                workers=int(os.environ.get("KX_GEN_WORKERS", "4")))
	train.deterministic(run.threads)
	os.makedirs(run.work, exist_ok=True)
	q = replace(plan.qat, **{k: v for k, v in (("epochs", a.epochs), ("n", a.n), ("lr", a.lr), ("distill", a.distill)) if v is not None})
	t0 = time.time()
	log("%s: quantization-aware fine-tuning, torch %s, %d threads, %d workers, %s, scales %s" % (
		a.key, torch.__version__, run.threads, run.workers, q, "learned at %g" % a.learn_scales if a.learn_scales else "fixed"))
	with open(a.source or os.path.join(HERE, entry["file"]), "rb") as f:
		_, ins, outs, graph, _ = kxnn.unpack_all(f.read())
	section = quantize.tables_for_graph(graph, ins, outs, quantize.calibration_frames(a.key, a.calibration, run.workers, a.bars))
	net = QatNet(graph, section, learn_scales=a.learn_scales > 0)
	if a.state:
		net.load_state_dict(torch.load(a.state))
	teacher = quantize.Graph(graph)
	if q.epochs:
		fine_tune(a.key, net, teacher, q, run, a.learn_scales, a.stop_after, a.bars)
	if plan.calibration:
		frames = plan.calibration.frames[int(a.quick)]
		val = datasets.generate(replace(plan.items, bars=a.bars), plan.calibration.seed, frames, run.workers, run.cache)
		calibrate_in_8_bits(net, entry, run.out, val["frames"], val["boxes"])
	path = write(net, entry, run.out)
	check = quantize.calibration_frames(a.key, 32, run.workers)[:16]
	mean, most, share = agreement(net, path, check)
	log("%s: adapter against the torch rounding: %.4f steps on average, at most %d, %.3f %% of the bytes differ" % (
		a.key, mean, most, 100 * share))
	log("%s packed into %s after %.0f s" % (a.key, path, time.time() - t0))


if __name__ == "__main__":
	sys.exit(main())
