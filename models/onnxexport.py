# SPDX-License-Identifier: Apache-2.0
"""ONNX export that OpenCV 4.6 reads: opset 11, BatchNorm folded, no Identity nodes,
input and output tensors named as the engine names its layers."""
import io

import numpy as np
import onnx
import torch
from onnx import numpy_helper


def _inline_identities(model):
	graph = model.graph
	inits = {i.name: i for i in graph.initializer}
	outputs = {o.name for o in graph.output}
	rename = {}
	keep = []
	for node in graph.node:
		if node.op_type == "Identity" and node.input[0] in inits and node.output[0] not in outputs:
			copy = numpy_helper.from_array(numpy_helper.to_array(inits[node.input[0]]), node.output[0])
			graph.initializer.append(copy)
			continue
		if node.op_type == "Identity" and node.output[0] not in outputs:
			rename[node.output[0]] = node.input[0]
			continue
		keep.append(node)
	for node in keep:
		for i, name in enumerate(node.input):
			while name in rename:
				name = rename[name]
			node.input[i] = name
	del graph.node[:]
	graph.node.extend(keep)
	return model


def export_onnx(net, shape, input_name, output_names):
	"""Returns the ONNX bytes of net (in eval mode) for one input of the given NCHW shape."""
	net = net.eval()
	x = torch.zeros(*shape)
	buf = io.BytesIO()
	torch.onnx.export(net, x, buf, opset_version=11, input_names=[input_name], output_names=list(output_names),
	                  do_constant_folding=True)
	model = _inline_identities(onnx.load_from_string(buf.getvalue()))
	onnx.checker.check_model(model)
	return model.SerializeToString()


def check_with_opencv(onnx_bytes, net, shape, output_names, seed=0, tol=1e-3):
	"""Runs the graph in cv2.dnn and in torch on one random input; returns the largest difference."""
	import cv2
	rng = np.random.default_rng(seed)
	x = rng.random(shape, dtype=np.float32)
	dnn = cv2.dnn.readNetFromONNX(np.frombuffer(onnx_bytes, np.uint8))
	dnn.setInput(x)
	outs = dnn.forward(list(output_names))
	with torch.no_grad():
		ref = net.eval()(torch.from_numpy(x))
	ref = ref if isinstance(ref, (tuple, list)) else (ref,)
	err = 0.0
	for a, b in zip(outs, ref):
		b = b.numpy()
		if a.shape != b.shape:
			a = a.reshape(b.shape)
		err = max(err, float(np.abs(a - b).max()))
	if err > tol:
		raise RuntimeError("cv2.dnn differs from torch by %g" % err)
	return err
