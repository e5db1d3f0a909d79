# SPDX-License-Identifier: Apache-2.0
"""Weights of a shipped model container back into its torch module, so that a network can be
fine-tuned from what the engine runs. The export folded every BatchNorm into the convolution
before it: such a convolution takes the folded weight, its BatchNorm becomes the identity
(mean 0, variance 1 - eps, scale 1) with the folded bias as its shift. Fine-tune with the
BatchNorms kept in eval mode (freeze_batchnorm), or they would renormalise by batch statistics."""
import os

import numpy as np
import onnx
import torch
import torch.nn as nn
from onnx import numpy_helper

import kxnn
import onnxexport
import pack
import registry

HERE = os.path.dirname(os.path.abspath(__file__))


def _execution_order(net, shape):
	"""Conv2d, ConvTranspose2d and Linear modules in the order a forward pass runs them, each with
	the BatchNorm that follows it in its Sequential (or None)."""
	order = []
	hooks = [m.register_forward_hook(lambda m, i, o: order.append(m)) for m in net.modules()
	         if isinstance(m, (nn.Conv2d, nn.ConvTranspose2d, nn.Linear))]
	net.eval()
	with torch.no_grad():
		net(torch.zeros(*shape))
	for h in hooks:
		h.remove()
	following = {}
	for m in net.modules():
		if isinstance(m, nn.Sequential):
			kids = list(m.children())
			for a, b in zip(kids, kids[1:]):
				if isinstance(b, nn.BatchNorm2d):
					following[a] = b
	return [(m, following.get(m)) for m in order]


def load(key, path=None):
	"""The network of `key` with the weights of its container (default: the shipped file)."""
	entry = registry.MODELS[key]
	path = path or os.path.join(HERE, entry["file"])
	with open(path, "rb") as f:
		_, _, _, graph = kxnn.unpack(f.read())
	model = onnx.load_from_string(graph)
	inits = {i.name: numpy_helper.to_array(i) for i in model.graph.initializer}
	nodes = [n for n in model.graph.node if n.op_type in ("Conv", "ConvTranspose", "Gemm")]
	net = pack.build(key)
	modules = _execution_order(net, entry["shape"])
	if len(nodes) != len(modules):
		raise ValueError("%s: %d weighted nodes in the graph, %d in the network" % (key, len(nodes), len(modules)))
	with torch.no_grad():
		for node, (m, bn) in zip(nodes, modules):
			w = inits[node.input[1]]
			b = inits[node.input[2]] if len(node.input) > 2 else np.zeros(w.shape[1 if node.op_type == "ConvTranspose" else 0], np.float32)
			if node.op_type == "Gemm" and not any(a.name == "transB" and a.i == 1 for a in node.attribute):
				w = w.T
			if tuple(w.shape) != tuple(m.weight.shape):
				raise ValueError("%s: %s has %s, the network %s" % (key, node.name, w.shape, tuple(m.weight.shape)))
			m.weight.copy_(torch.from_numpy(np.array(w)))
			if bn is not None:
				bn.weight.fill_(1.0)
				bn.bias.copy_(torch.from_numpy(np.array(b)))
				bn.running_mean.zero_()
				bn.running_var.fill_(1.0 - bn.eps)
			elif m.bias is not None:
				m.bias.copy_(torch.from_numpy(np.array(b)))
			elif np.any(b):
				raise ValueError("%s: %s has a bias the network cannot hold" % (key, node.name))
	# The graph and the module must compute the same.
	onnxexport.check_with_opencv(graph, net, entry["shape"], [t.name for t in entry["outputs"]])
	return net.eval()


def freeze_batchnorm(net):
	"""BatchNorms in eval mode (their statistics stay; scale and shift still train)."""
	for m in net.modules():
		if isinstance(m, nn.BatchNorm2d):
			m.eval()
	return net
