#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Run time of candidate detector shapes (first layer and widths) through the adapter, before
any of them is trained: each candidate with freshly drawn weights (seed 0), packed in float and
in 8 bits (quantize.py's tables from 32 calibration frames), timed by bench_adapter on one
pinned core, one thread, oneDNN and XNNPACK, the candidates taken in turns every round.

  /usr/bin/python3 models/detector_arch.py [--core N] [--rounds R] [--out build/arch] [NAME ...]

Prints per candidate its multiply-adds and the median over rounds of each backend's time."""
import argparse
import os
import statistics
import sys

import torch

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "bench"))

import adapter_compare  # noqa: E402
import kxnn  # noqa: E402
import nets  # noqa: E402
import onnxexport  # noqa: E402
import quantize  # noqa: E402
import registry  # noqa: E402

# name: (stem, widths)
CANDIDATES = {
	"shipped": ("conv3", (8, 16, 24, 56, 80)),
	"patch2": ("patch2", (8, 16, 24, 56, 80)),
	"patch2-16": ("patch2", (16, 16, 24, 56, 80)),
	"patch4": ("patch4", (8, 16, 24, 56, 80)),
	"patch4-32": ("patch4", (8, 32, 24, 56, 80)),
	"narrow": ("conv3", (8, 16, 24, 40, 64)),
	"patch4-narrow": ("patch4", (8, 16, 24, 40, 64)),
}
PATTERN = "BM_codeDetect/(onednn|xnnpack)/(fp32|int8)/threads:1/"


def multiply_adds(net, shape):
	total = [0]

	def count(m, _, out):
		k = m.weight.shape
		total[0] += out.numel() * k[1] * k[2] * k[3]

	hooks = [m.register_forward_hook(count) for m in net.modules() if isinstance(m, torch.nn.Conv2d)]
	with torch.no_grad():
		net.eval()(torch.zeros(*shape))
	for h in hooks:
		h.remove()
	return total[0]


def make(name, out, frames):
	"""The candidate's float and 8-bit files in out/NAME/, a vendor root for the float one; its MACs."""
	stem, widths = CANDIDATES[name]
	torch.manual_seed(0)
	net = nets.CodeDetectNet(widths, stem).eval()
	entry = registry.MODELS["detect"]
	graph, q = quantize.tables(net, "detect", frames)
	folder = os.path.join(out, name)
	etc = os.path.join(folder, "root", "etc", "KXscanCode")
	os.makedirs(etc, exist_ok=True)
	os.makedirs(os.path.join(folder, "int8"), exist_ok=True)
	lib = os.path.join(folder, "root", "lib64")
	if not os.path.exists(lib):
		os.symlink(os.path.abspath(os.path.join(ROOT, "build", "KXScanCode", "vendor", "lib64")), lib)
	for path, section in ((os.path.join(etc, entry["file"]), None), (os.path.join(folder, "int8", entry["file"]), q)):
		with open(path, "wb") as f:
			f.write(kxnn.pack(entry["name"], entry["inputs"], entry["outputs"], graph, section))
	return multiply_adds(net, entry["shape"])


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("names", nargs="*", default=list(CANDIDATES))
	ap.add_argument("--core", type=int, default=2)
	ap.add_argument("--rounds", type=int, default=5)
	ap.add_argument("--out", default=os.path.join(ROOT, "build", "arch"))
	ap.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "bench_adapter"))
	a = ap.parse_args()
	torch.set_num_threads(4)
	frames = quantize.calibration_frames("detect", 32)
	macs = {n: make(n, a.out, frames) for n in a.names}
	times = {n: {} for n in a.names}
	for r in range(a.rounds):
		for n in (a.names if r % 2 == 0 else a.names[::-1]):
			os.environ["KX_INT8_MODELS"] = os.path.abspath(os.path.join(a.out, n, "int8"))
			got = adapter_compare.run(a.bench, os.path.abspath(os.path.join(a.out, n, "root")), a.core, PATTERN)
			for bench, (real, _) in got.items():
				times[n].setdefault(bench.split("/")[1] + " " + bench.split("/")[2], []).append(real)
	columns = sorted(times[a.names[0]])
	print("| candidate | stem, widths | M multiply-adds | " + " | ".join(c + " ms" for c in columns) + " |")
	print("| --- | --- | ---: |" + " ---: |" * len(columns))
	for n in a.names:
		stem, widths = CANDIDATES[n]
		cells = ["%.3f" % statistics.median(times[n][c]) for c in columns]
		print("| %s | %s %s | %.0f | %s |" % (n, stem, ",".join(map(str, widths)), macs[n] / 1e6, " | ".join(cells)))


if __name__ == "__main__":
	main()
