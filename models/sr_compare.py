# SPDX-License-Identifier: Apache-2.0
"""Engine-level check of the super-resolution network: the same engine, once with the network and
once with a plain bicubic 2x enlargement packed in its place, on frames with small QR codes.

  python3 sr_compare.py [--n N] [--out DIR] [--seed S] [--csv]

Writes the frames (NAME.png with the expected text in NAME.txt) to DIR/frames, a vendor root
whose super-resolution file is the bicubic model to DIR/vendor-bicubic, runs kxbench's engine
on the frames with either vendor root and prints the two counts. Seed 205: not a training seed."""
import argparse
import os
import shutil
import subprocess

import cv2
import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

import pack
import registry
import symbols
import synth

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, "..", "build")
SEED = 205
SIDES = (45, 110)  # code side in the 1280 x 720 frame
FRAME = (720, 1280)


def cubic(d, a=-0.75):
	"""The cubic convolution kernel OpenCV's INTER_CUBIC uses."""
	d = abs(d)
	if d <= 1:
		return (a + 2) * d ** 3 - (a + 3) * d ** 2 + 1
	if d < 2:
		return a * d ** 3 - 5 * a * d ** 2 + 8 * a * d - 4 * a
	return 0.0


class BicubicNet(nn.Module):
	"""Bicubic 2x as one transposed convolution: output pixel 2i samples the input at i - 1/4,
	2i + 1 at i + 1/4; the border is mirrored (OpenCV's dnn has no edge padding)."""

	def __init__(self):
		super().__init__()
		taps = np.float32([cubic(d) for d in (1.75, 1.25, 0.75, 0.25, 0.25, 0.75, 1.25, 1.75)])
		gain = 255.0 * registry.SR_Q[1]  # input 0..1, output in the engine's units
		self.up = nn.ConvTranspose2d(1, 1, 8, 2, padding=7, bias=False)
		with torch.no_grad():
			self.up.weight[:] = torch.from_numpy(np.outer(taps, taps) * gain)[None, None]

	def forward(self, x):
		return self.up(F.pad(x, (2, 2, 2, 2), mode="reflect"))


def pack_bicubic(path):
	"""Writes the bicubic model as the super-resolution file at path (named as the engine names it)."""
	net = BicubicNet()
	pack.pack_model("resolution", net, os.path.dirname(path))
	# How close it is to OpenCV's own bicubic resize away from the border.
	rng = np.random.default_rng(0)
	x = rng.integers(0, 256, (96, 96)).astype(np.uint8)
	with torch.no_grad():
		y = net(torch.from_numpy(x).float()[None, None] / 255.0)[0, 0].numpy() / registry.SR_Q[1]
	ref = cv2.resize(x, (192, 192), interpolation=cv2.INTER_CUBIC).astype(np.float32)
	return float(np.abs(np.clip(y, 0, 255) - ref)[4:-4, 4:-4].max())


def make_frames(out, n, seed=SEED):
	os.makedirs(out, exist_ok=True)
	rng = np.random.default_rng(seed)
	texts = ["".join(rng.choice(list(symbols.ALPHABET), int(rng.integers(3, 60)))).strip() or "X"
	         for _ in range(n)]
	with open(os.path.join(out, "..", "frames.csv"), "w") as manifest:
		manifest.write("file,side,modules\n")
		for i, (text, modules) in enumerate(zip(texts, symbols.render([("QRCode", t) for t in texts]))):
			if modules is None:
				continue
			side = float(rng.uniform(*SIDES))
			quiet = int(rng.integers(2, 5))
			k = int(np.ceil(4 * side / modules.shape[1]))  # drawn large, the warp scales it down
			sym, outline = symbols.blown_up(modules, k, quiet)
			img = synth.background(rng, *FRAME)
			centre = (FRAME[1] / 2 + rng.uniform(-80, 80), FRAME[0] / 2 + rng.uniform(-60, 60))
			synth.place_symbol(rng, img, sym, outline, centre, side, angle=rng.uniform(-0.4, 0.4),
			                   persp=rng.uniform(0, 0.06))
			frame = synth.camera_effects(rng, img)
			name = "sr%04d" % i
			cv2.imwrite(os.path.join(out, name + ".png"), frame)
			with open(os.path.join(out, name + ".txt"), "w") as f:
				f.write(text)
			manifest.write("%s.png,%.1f,%d\n" % (name, side, modules.shape[1]))


def engine_correct(frames, vendor, csv=None):
	env = dict(os.environ, KX_VENDOR_ROOT=vendor, KX_ADAPTER_THREADS="1", KX_LOG="none")
	extra = ["--csv", csv] if csv else []
	kxbench = os.path.join(BUILD, "bench", "kxbench", "kxbench")
	out = subprocess.run([kxbench, frames, "--readers", "engine,zxing", "--markdown"]
	                     + extra, capture_output=True, text=True, check=True, env=env).stdout
	rows = {}
	for line in out.splitlines():
		cells = [c.strip() for c in line.strip("|").split("|")]
		if len(cells) >= 9 and cells[1] in ("engine", "zxing") and cells[3].isdigit():
			rows[cells[1]] = (int(cells[4]), int(cells[3]))
	return rows


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("--n", type=int, default=400)
	ap.add_argument("--out", default=os.path.join(HERE, "work", "sr-compare"))
	ap.add_argument("--seed", type=int, default=SEED, help="206 for choosing between networks")
	ap.add_argument("--csv", action="store_true", help="keep each picture's outcome in OUT/network.csv, OUT/bicubic.csv")
	a = ap.parse_args()
	frames = os.path.join(a.out, "frames")
	shutil.rmtree(a.out, ignore_errors=True)
	make_frames(frames, a.n, a.seed)
	vendor = os.path.join(BUILD, "vendor")
	bicubic = os.path.join(a.out, "vendor-bicubic")
	shutil.copytree(vendor, bicubic, symlinks=False)
	err = pack_bicubic(os.path.join(bicubic, "etc", "KXscanCode", registry.MODELS["resolution"]["file"]))
	print("bicubic model vs cv2 INTER_CUBIC inside the border: largest difference %.3f grey levels" % err)
	with_net = engine_correct(frames, vendor, os.path.join(a.out, "network.csv") if a.csv else None)
	with_bic = engine_correct(frames, bicubic, os.path.join(a.out, "bicubic.csv") if a.csv else None)
	codes = with_net["engine"][1]
	print("frames with a code: %d" % codes)
	print("engine with the network: %d (%.1f %%)" % (with_net["engine"][0], 100.0 * with_net["engine"][0] / codes))
	print("engine with bicubic 2x:  %d (%.1f %%)" % (with_bic["engine"][0], 100.0 * with_bic["engine"][0] / codes))
	print("zxing ReadBarcodes:      %d (%.1f %%)" % (with_net["zxing"][0], 100.0 * with_net["zxing"][0] / codes))


if __name__ == "__main__":
	main()
