# SPDX-License-Identifier: Apache-2.0
"""Prints every code of the pictures named on the command line."""
import sys

import cv2
import kxscancode

for path in sys.argv[1:]:
	picture = cv2.imread(path)  # OpenCV's order is BGR
	for code in kxscancode.scan(picture, bgr=True):
		print(f"{path}: {code.format} {code.text!r} at {code.corners[0]}")
