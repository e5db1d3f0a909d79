#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes synthetic 1280x720 camera frames, each with one large QR code, for kxbench:
NAME.png and NAME.txt (its text). Usage: bench/synthetic_frames.py RENDERER OUTDIR [COUNT]
RENDERER is the build's models/kx_code_renderer. The same frames every run (fixed seeds)."""
import os
import subprocess
import sys

import cv2
import numpy as np


def main():
	renderer, out = sys.argv[1], sys.argv[2]
	count = int(sys.argv[3]) if len(sys.argv) > 3 else 20
	os.makedirs(out, exist_ok=True)
	rng = np.random.default_rng(25)
	texts = ["synthetic frame %02d %s" % (i, "x" * int(rng.integers(0, 60))) for i in range(count)]
	lines = "".join("QR_CODE\t%s\t%s/sym%02d.pgm\n" % (t, out, i) for i, t in enumerate(texts))
	subprocess.run([renderer], input=lines.encode(), check=True, stdout=subprocess.DEVNULL)
	for i, text in enumerate(texts):
		sym = cv2.imread("%s/sym%02d.pgm" % (out, i), cv2.IMREAD_GRAYSCALE)
		os.remove("%s/sym%02d.pgm" % (out, i))
		side = int(rng.integers(260, 420))
		quiet = side // 8
		code = cv2.resize(sym, (side, side), interpolation=cv2.INTER_NEAREST)
		code = cv2.copyMakeBorder(code, quiet, quiet, quiet, quiet, cv2.BORDER_CONSTANT, value=255)
		# Dark modules and paper as a camera sees them, on a shaded background.
		code = (40 + code.astype(np.float32) * (170 / 255.0))
		yy, xx = np.mgrid[0:720, 0:1280]
		frame = 90 + 50 * (xx / 1280.0) + 20 * np.sin(yy / 90.0)
		h, w = code.shape
		y0, x0 = int(rng.integers(20, 720 - h - 20)), int(rng.integers(40, 1280 - w - 40))
		frame[y0:y0 + h, x0:x0 + w] = code
		frame = cv2.GaussianBlur(frame, (0, 0), 1.0) + rng.normal(0, 4, frame.shape)
		cv2.imwrite("%s/frame%02d.png" % (out, i), np.clip(frame, 0, 255).astype(np.uint8))
		with open("%s/frame%02d.txt" % (out, i), "w") as f:
			f.write(text)


if __name__ == "__main__":
	main()
