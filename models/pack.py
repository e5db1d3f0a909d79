# SPDX-License-Identifier: Apache-2.0
"""Exports a trained network to ONNX, checks that cv2.dnn computes what torch computes, and
writes the model container the engine loads."""
import os

import torch

import kxnn
import nets
import onnxexport
import plans
import registry

HERE = os.path.dirname(os.path.abspath(__file__))


def build(key):
	"""The untrained network of a model (its constructor is named in its plan)."""
	return getattr(nets, plans.PLANS[key].net)()


def pack_model(key, net, out_dir=HERE):
	entry = registry.MODELS[key]
	names = [t.name for t in entry["outputs"]]
	net = net.eval()
	if key == "detect":
		# The sixth value of a cell is not read by the engine: keep it a constant zero.
		with torch.no_grad():
			for head in (net.h3, net.h4, net.h5):
				head[-1].weight[5].zero_()
				head[-1].bias[5].zero_()
	graph = onnxexport.export_onnx(net, entry["shape"], entry["inputs"][0].name, names)
	err = onnxexport.check_with_opencv(graph, net, entry["shape"], names)
	data = kxnn.pack(entry["name"], entry["inputs"], entry["outputs"], graph)
	path = os.path.join(out_dir, entry["file"])
	with open(path, "wb") as f:
		f.write(data)
	return path, len(data), err


if __name__ == "__main__":
	import sys
	# Without weights: packs freshly initialised networks (only to bootstrap a build).
	torch.manual_seed(0)
	for key in sys.argv[1:] or registry.MODELS:
		net = build(key)
		ckpt = os.path.join(HERE, "work", key + ".pt")
		if os.path.exists(ckpt):
			net.load_state_dict(torch.load(ckpt, map_location="cpu"))
		print(key, *pack_model(key, net))
