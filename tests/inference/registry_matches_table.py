#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""models/registry.py, which writes the model files, against the engine's network table
(inference/NetworkTable.h, as PrintNetworkTable prints it): names, files, shapes, strides and
quantization. Usage: registry_matches_table.py MODELS_DIR PRINTER [ARG...]
Shapes: the registry gives (N, H, W, C) as the files hold them, the table (N, C, H, W); a score
vector may lie along any one axis on either side (the adapter takes it either way)."""
import json
import struct
import subprocess
import sys


def f32(x):
	return struct.unpack("<f", struct.pack("<f", x))[0]


def vector_length(nhwc):
	above = [d for d in nhwc[1:] if d > 1]
	return above[0] if len(above) == 1 else None


def same_shape(registry_nhwc, nchw):
	n, c, h, w = nchw
	table_nhwc = (n, h, w, c)
	if tuple(registry_nhwc) == table_nhwc:
		return True
	length = vector_length(table_nhwc)
	return length is not None and registry_nhwc[0] == n and vector_length(registry_nhwc) == length


def compare_tensor(where, ours, theirs, errors):
	if ours.name != theirs["name"]:
		errors.append("%s: name %s, table %s" % (where, ours.name, theirs["name"]))
	if not same_shape(ours.dims, theirs["nchw"]):
		errors.append("%s: (N, H, W, C) %s, table (N, C, H, W) %s" % (where, ours.dims, theirs["nchw"]))
	if ours.offset != theirs["offset"] or f32(ours.scale) != f32(theirs["scale"]):
		errors.append("%s: offset %d scale %r, table %d %r" % (where, ours.offset, ours.scale, theirs["offset"],
		                                                       theirs["scale"]))


def compare_model(key, model, net, errors):
	if not net["file"].endswith("/" + model["file"]):
		errors.append("%s: file %s, table %s" % (key, model["file"], net["file"]))
	if tuple(model["shape"]) != tuple(net["input"]["nchw"]):
		errors.append("%s: input shape %s, table %s" % (key, model["shape"], net["input"]["nchw"]))
	if len(model["inputs"]) != 1 or len(model["outputs"]) != len(net["outputs"]):
		errors.append("%s: %d inputs and %d outputs, table 1 and %d" % (
			key, len(model["inputs"]), len(model["outputs"]), len(net["outputs"])))
		return
	compare_tensor(key + " input", model["inputs"][0], net["input"], errors)
	for i, (ours, theirs) in enumerate(zip(model["outputs"], net["outputs"])):
		compare_tensor("%s output %d" % (key, i), ours, theirs, errors)


def main():
	sys.path.insert(0, sys.argv[1])
	import registry  # noqa: E402
	table = json.loads(subprocess.run(sys.argv[2:], check=True, capture_output=True, text=True).stdout)
	by_name = {net["model"]: net for net in table}
	errors = []
	names = sorted(m["name"] for m in registry.MODELS.values())
	if names != sorted(by_name):
		errors.append("models %s, table %s" % (names, sorted(by_name)))
	for key, model in registry.MODELS.items():
		if model["name"] in by_name:
			compare_model(key, model, by_name[model["name"]], errors)
	detect = by_name.get(registry.MODELS["detect"]["name"], {"strides": []})
	strides = [head[3] for head in registry.DETECT_HEADS]
	if strides != detect["strides"][:len(strides)]:
		errors.append("detection strides %s, table %s" % (strides, detect["strides"]))
	for e in errors:
		print(e)
	print("%d models compared, %d differences" % (len(registry.MODELS), len(errors)))
	return 1 if errors else 0


if __name__ == "__main__":
	sys.exit(main())
