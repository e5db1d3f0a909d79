#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Post-training quantization: the four networks' inner tensors in 8 bits for the adapter's
oneDNN and XNNPACK backends, written as version-2 containers (models/README.md, "Model
container"). The ONNX graph stays the float one (OpenCV's backend runs it as the reference);
the quantization section after it gives

  weights  per output channel scale = largest |w| of the channel / 127
  values   per tensor: a ReLU output (never below 0) zero point 0, scale = clip / 255; any
           other tensor zero point 128, scale = clip / 127; the clip chosen on calibration
           frames (see CLIPS); the network's input and outputs with the container's own
           quantization (their bytes are then copied), a nearest enlargement with its input's.

Calibration frames are generated, never photographed: the model's plan items (plans.py), half of
them through the camera model, from seeds training and evaluation never use (CALIBRATION_SEEDS).

  /usr/bin/python3 models/quantize.py [--out build/int8] [--n 256] [--clip mse] [--sections DIR] [KEY ...]

--sections also writes each file's section alone (NAME.kxq8), which the adapter's tests append
to the staged version-1 files (tests/adapter/fixtures/int8).

For a network of one's own (e.g. after quantization-aware training): tables(net, key, frames)
exports it and returns the Quantization for its graph; tables_for_graph does the same for ONNX
bytes. Layers left in float: keep_float (node outputs by op type or name)."""
import argparse
import os
import sys
from dataclasses import replace

import numpy as np
import onnx
import torch
import torch.nn.functional as F
from onnx import numpy_helper

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import datasets  # noqa: E402
import kxnn  # noqa: E402
import onnxexport  # noqa: E402
import plans  # noqa: E402
import registry  # noqa: E402

CALIBRATION_SEEDS = {"detect": 501, "codeclass": 502, "graphclass": 503, "resolution": 504}
CAMERA_SHARE = 0.5
# The classifiers' pooled features and scores stay float: a few hundred values, and what decides.
KEEP_FLOAT = ("GlobalAveragePool", "Gemm")
CLIPS = ("max", "mse", "p99.99", "search")
# "search": per tensor, in the graph's order, the clip of these that changes the network's output
# bytes least with the tensors before it already rounded.
SEARCHED = ("mse", "max", "p99.9", "p99.99", "p99.999")
SEARCH_FRAMES = 32
BINS = 2048
DEFAULT_OUT = os.path.join(HERE, "..", "build", "int8")


class Graph:
	"""The ONNX graph of one of our networks run in torch, node by node, so that every tensor can
	be observed or rounded to a quantization on the way (the operators of adapter/NetGraph.cpp)."""

	def __init__(self, onnx_bytes):
		self.model = onnx.load_from_string(onnx_bytes)
		g = self.model.graph
		self.consts = {t.name: torch.from_numpy(numpy_helper.to_array(t).copy()) for t in g.initializer}
		for n in g.node:
			if n.op_type == "Constant":
				self.consts[n.output[0]] = torch.from_numpy(numpy_helper.to_array(n.attribute[0].t).copy())
		self.nodes = [n for n in g.node if n.op_type != "Constant"]
		self.input = [i.name for i in g.input if i.name not in self.consts][0]
		self.outputs = [o.name for o in g.output]

	@staticmethod
	def _attrs(n):
		return {a.name: onnx.helper.get_attribute_value(a) for a in n.attribute}

	def _const(self, name, weights):
		return weights[name] if weights is not None and name in weights else self.consts[name]

	def _conv(self, n, x, transpose, weights):
		a, w = self._attrs(n), self._const(n.input[1], weights)
		b = self._const(n.input[2], weights) if len(n.input) > 2 and n.input[2] else None
		pads = a.get("pads", [0, 0, 0, 0])
		stride, dilation = tuple(a.get("strides", [1, 1])), tuple(a.get("dilations", [1, 1]))
		if transpose:
			return F.conv_transpose2d(x, w, b, stride, (pads[0], pads[1]), dilation=dilation)
		if pads[0] != pads[2] or pads[1] != pads[3]:
			return F.conv2d(F.pad(x, (pads[1], pads[3], pads[0], pads[2])), w, b, stride, 0, dilation)
		return F.conv2d(x, w, b, stride, (pads[0], pads[1]), dilation)

	def _node(self, n, env, weights):
		x = env.get(n.input[0])
		op = n.op_type
		if op in ("Conv", "ConvTranspose"):
			return self._conv(n, x, op == "ConvTranspose", weights)
		if op == "Relu":
			return torch.relu(x)
		if op == "Add":
			return x + env[n.input[1]]
		if op == "Resize":
			f = float(self.consts[n.input[2]][2])
			return F.interpolate(x, scale_factor=f, mode="nearest")
		if op == "GlobalAveragePool":
			return x.mean(dim=(2, 3), keepdim=True)
		if op == "Flatten":
			return x.flatten(1)
		if op == "Gemm":
			a, w = self._attrs(n), self._const(n.input[1], weights)
			return x @ (w.t() if a.get("transB", 0) else w) + self._const(n.input[2], weights)
		raise ValueError("operator %s is not one of ours" % op)

	def run(self, x, observe=None, rounding=None, weights=None, rounder=None):
		"""x: the input (N, 1, H, W) in float. observe(name, tensor) sees every tensor; rounding
		{name: (scale, zero point)} rounds tensors to 8 bits on the way (with rounder(tensor,
		(scale, zero point)), by default _round); weights {initializer: tensor} replaces weights
		and biases. Returns the outputs."""
		rounder = rounder or _round
		if observe:
			observe(self.input, x)
		env = {self.input: rounder(x, rounding[self.input]) if rounding and self.input in rounding else x}
		for n in self.nodes:
			y = self._node(n, env, weights)
			if observe:
				observe(n.output[0], y)
			if rounding and n.output[0] in rounding:
				y = rounder(y, rounding[n.output[0]])
			env[n.output[0]] = y
		return [env[o] for o in self.outputs]

	def readers(self):
		out = {}
		for n in self.nodes:
			for i in n.input:
				out.setdefault(i, []).append(n)
		return out

	def producer(self):
		return {n.output[0]: n for n in self.nodes}

	def weighted(self):
		"""The weights initializer of each Conv, ConvTranspose and Gemm node, with its output channels' axis."""
		out = {}
		for n in self.nodes:
			if n.op_type == "Conv":
				out[n.input[1]] = (n, 0)
			elif n.op_type == "ConvTranspose":
				out[n.input[1]] = (n, 1)
			elif n.op_type == "Gemm":
				out[n.input[1]] = (n, 0 if self._attrs(n).get("transB", 0) else 1)
		return out


def _round(t, q):
	scale, zero_point = q
	return (torch.clamp(torch.round(t / scale) + zero_point, 0, 255) - zero_point) * scale


def held_values(graph, keep_float=KEEP_FLOAT):
	"""The tensors the adapter holds (a tensor only a ReLU reads is folded into it), each with the
	node that makes it, minus those left float. Flatten's output is its input's tensor."""
	readers, outputs = graph.readers(), set(graph.outputs)
	held = {graph.input: None}
	for n in graph.nodes:
		name = n.output[0]
		if n.op_type == "Flatten" or n.op_type in keep_float or n.name in keep_float or name in keep_float:
			continue
		folded = name not in outputs and n.op_type != "Resize" and [r.op_type for r in readers.get(name, [])] == ["Relu"]
		if not folded:
			held[name] = n
	return held


def weight_scales(w, axis):
	"""Largest |w| per output channel / 127; a channel of zeros takes the largest other scale."""
	w = np.moveaxis(np.asarray(w, np.float64), axis, 0).reshape(w.shape[axis], -1)
	m = np.abs(w).max(axis=1) / 127.0
	return [float(np.float32(s)) for s in np.where(m > 0, m, m.max() if m.max() > 0 else 1.0)]


class Ranges:
	"""Per tensor, over the calibration frames: lowest and highest value, then a histogram of |v|."""

	def __init__(self, names):
		self.names = set(names)
		self.lo, self.hi, self.hist = {}, {}, {}

	def first(self, name, t):
		if name in self.names:
			self.lo[name] = min(self.lo.get(name, 0.0), float(t.min()))
			self.hi[name] = max(self.hi.get(name, 0.0), float(t.max()))

	def second(self, name, t):
		if name in self.names:
			top = max(-self.lo[name], self.hi[name], 1e-12)
			h = torch.histc(t.abs().flatten().double(), BINS, 0.0, top).numpy()
			self.hist[name] = self.hist.get(name, 0) + h

	def clip(self, name, how, levels):
		top = max(-self.lo[name], self.hi[name], 1e-12)
		if how == "max":
			return top
		h = self.hist[name]
		edges = np.linspace(0, top, BINS + 1)
		centres = (edges[:-1] + edges[1:]) / 2
		if how.startswith("p"):
			k = np.searchsorted(np.cumsum(h) / h.sum(), float(how[1:]) / 100)
			return float(edges[min(k + 1, BINS)])
		# The clip with the least squared error: clipped values' distance plus rounding's step^2/12.
		best, best_err = top, None
		for k in range(BINS // 32, BINS + 1, 4):
			c = edges[k]
			over = centres > c
			err = float((h[over] * (centres[over] - c) ** 2).sum() + h[~over].sum() * (c / levels) ** 2 / 12)
			if best_err is None or err < best_err:
				best, best_err = c, err
		return float(best)


def _calibrate(graph, held, frames, batch=16):
	ranges = Ranges([v for v in held])
	with torch.no_grad():
		for observe in (ranges.first, ranges.second):
			for i in range(0, len(frames), batch):
				graph.run(_inputs(frames[i:i + batch]), observe=observe)
	return ranges


def _inputs(frames):
	return torch.from_numpy(np.asarray(frames, np.float32) / 255.0).unsqueeze(1)


def _quant(ranges, name, clip):
	if ranges.lo[name] >= 0:
		return float(np.float32(ranges.clip(name, clip, 255) / 255)), 0
	return float(np.float32(ranges.clip(name, clip, 127) / 127)), 128


class _OutputError:
	"""How far the network's output bytes move (mean steps, summed over its outputs) when tensors
	are rounded, on a few calibration frames."""

	def __init__(self, graph, outputs, frames):
		self.graph, self.outputs = graph, outputs
		self.x = _inputs(frames[:SEARCH_FRAMES])
		with torch.no_grad():
			self.ref = [self._bytes(t, o) for t, o in zip(graph.run(self.x), outputs)]

	@staticmethod
	def _bytes(t, o):
		return torch.clamp(torch.round(t / o.scale) - o.offset, 0, 255)

	def __call__(self, rounding):
		with torch.no_grad():
			got = self.graph.run(self.x, rounding=rounding)
		return sum(float((self._bytes(t, o) - r).abs().mean()) for t, o, r in zip(got, self.outputs, self.ref))


def _with_resizes(held, values):
	"""A nearest enlargement takes its input's quantization."""
	for name, node in held.items():
		if node is not None and node.op_type == "Resize" and name not in values and node.input[0] in values:
			values[name] = values[node.input[0]]
	return values


def tables_for_graph(onnx_bytes, inputs, outputs, frames, clip="mse", keep_float=KEEP_FLOAT):
	"""The Quantization of an ONNX graph: inputs, outputs the container's kxnn.Tensors (their
	quantization is kept), frames the calibration inputs (N, H, W) as bytes."""
	graph = Graph(onnx_bytes)
	held = held_values(graph, keep_float)
	ranges = _calibrate(graph, held, frames)
	fixed = {t.name: (t.scale, -t.offset) for t in list(inputs) + list(outputs)}
	values = {name: fixed[name] for name in held if name in fixed}
	free = [name for name, node in held.items() if name not in fixed and not (node is not None and node.op_type == "Resize")]
	error = _OutputError(graph, outputs, frames) if clip == "search" else None
	for name in free:
		if error is None:
			values[name] = _quant(ranges, name, clip)
			continue
		tried = [(error(_with_resizes(held, dict(values, **{name: _quant(ranges, name, c)}))), c) for c in SEARCHED]
		values[name] = _quant(ranges, name, min(tried)[1])
	_with_resizes(held, values)
	weights = {}
	for w, (node, axis) in graph.weighted().items():
		if node.output[0] in values or _folded_into_held(graph, node, values):
			weights[w] = weight_scales(graph.consts[w].numpy(), axis)
	return kxnn.Quantization(values, weights)


def _folded_into_held(graph, node, values):
	readers = graph.readers().get(node.output[0], [])
	return len(readers) == 1 and readers[0].op_type == "Relu" and readers[0].output[0] in values


def tables(net, key, frames, clip="mse", keep_float=KEEP_FLOAT):
	"""The Quantization of a torch network of model `key` (its registry entry's names and shapes)."""
	entry = registry.MODELS[key]
	graph = onnxexport.export_onnx(net, entry["shape"], entry["inputs"][0].name, [t.name for t in entry["outputs"]])
	return graph, tables_for_graph(graph, entry["inputs"], entry["outputs"], frames, clip, keep_float)


def calibration_frames(key, n, workers=4, bars=0.0):
	"""n inputs of model `key` from its plan's items, half through the camera model; bars: the share
	of their othercode symbols drawn linear and stacked (a network tuned with them)."""
	plan = plans.PLANS[key]
	data = datasets.generate(replace(plan.with_camera(CAMERA_SHARE), bars=bars), CALIBRATION_SEEDS[key], n, workers)
	return data["frames"] if plan.items.kind == "detect" else data["x"]


def quantize_file(key, source, out_dir, n, clip, keep_float=KEEP_FLOAT, sections=None, bars=0.0):
	with open(source, "rb") as f:
		name, ins, outs, graph = kxnn.unpack(f.read())
	q = tables_for_graph(graph, ins, outs, calibration_frames(key, n, bars=bars), clip, keep_float)
	file = registry.MODELS[key]["file"]
	path = os.path.join(out_dir, file)
	_write(path, kxnn.pack(name, ins, outs, graph, q))
	if sections:
		_write(os.path.join(sections, os.path.splitext(file)[0] + ".kxq8"), q.pack())
	return path, q


def _write(path, data):
	os.makedirs(os.path.dirname(path), exist_ok=True)
	with open(path, "wb") as f:
		f.write(data)


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("keys", nargs="*", default=list(registry.MODELS))
	ap.add_argument("--out", default=DEFAULT_OUT)
	ap.add_argument("--models", default=HERE, help="folder of the version-1 files")
	ap.add_argument("--n", type=int, default=256, help="calibration items per model")
	ap.add_argument("--clip", default="mse", choices=CLIPS)
	ap.add_argument("--sections", default=None, help="also write the sections alone here")
	ap.add_argument("--bars", type=float, default=0.0,
	                help="share of the calibration items' othercode symbols drawn linear and stacked (files tuned with them)")
	a = ap.parse_args()
	torch.set_num_threads(4)
	for key in a.keys:
		path, q = quantize_file(key, os.path.join(a.models, registry.MODELS[key]["file"]), a.out, a.n, a.clip,
		                        sections=a.sections, bars=a.bars)
		print("%s: %d tensors, %d weights in 8 bits -> %s" % (key, len(q.values), len(q.weights), path))


if __name__ == "__main__":
	main()
