# SPDX-License-Identifier: Apache-2.0
"""Checks of the camera model and of loading shipped containers back into torch:
python3 -m unittest models/test_camera.py (CTest runs it when python3 has torch, onnx and cv2)."""
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import synth  # noqa: E402


def chart():
	"""A reflectance chart: paper (0.85) on the left half, ink (0.1) on the right."""
	img = np.full((64, 128), 0.85, np.float32)
	img[:, 64:] = 0.1
	return img


def levels(frame):
	paper, ink = frame[8:56, 8:56].astype(np.float32), frame[8:56, 72:120].astype(np.float32)
	return paper, ink


class CameraModel(unittest.TestCase):
	def frames(self, gain, seeds=range(12), **kw):
		return [synth.camera_model(np.random.default_rng(s), chart(), None, gain=gain, defocus=0.0, motion=0.0,
		                           gamma=1.0, **kw) for s in seeds]

	def test_contrast_follows_the_exposure_gain(self):
		# (gain, least, most median span in grey levels): dark frames are where the engine lost.
		for gain, lo, hi in ((0.1, 10, 40), (0.3, 35, 75), (1.0, 130, 200)):
			spans = [np.median(p) - np.median(i) for p, i in map(levels, self.frames(gain))]
			self.assertTrue(lo <= np.median(spans) <= hi, (gain, spans))

	def test_shot_noise_grows_with_the_signal(self):
		rel = [(np.std(p), np.std(i)) for p, i in map(levels, self.frames(1.0, read_noise=0.001))]
		self.assertGreater(np.median([p / max(i, 1e-3) for p, i in rel]), 1.5)

	def test_a_seed_fixes_the_frame(self):
		a, b = self.frames(0.2, seeds=[7, 7])
		np.testing.assert_array_equal(a, b)
		c, = self.frames(0.2, seeds=[8])
		self.assertFalse(np.array_equal(a, c))

	def test_defocus_is_a_share_of_the_module_pitch(self):
		# Modules of 4 px: blur of 0.5 module smooths their edges, the same share of 1 px modules hardly.
		img = np.kron((np.indices((16, 32)).sum(0) % 2).astype(np.float32), np.ones((4, 4), np.float32)) * 0.8 + 0.1

		def edge(pitch):
			f = synth.camera_model(np.random.default_rng(3), img, pitch, gain=1.0, defocus=0.5, motion=0.0, gamma=1.0,
			                       read_noise=0.001)
			return np.abs(np.diff(f[20:44, 20:100].astype(np.float32), axis=1)).max()

		self.assertLess(edge(4.0), 0.8 * edge(1.0))


class Tilt(unittest.TestCase):
	square = np.float32([[-50, -50], [50, -50], [50, 50], [-50, 50]])

	@staticmethod
	def area(q):
		x, y = q[:, 0], q[:, 1]
		return 0.5 * abs(np.dot(x, np.roll(y, 1)) - np.dot(y, np.roll(x, 1)))

	def test_far_plane_shrinks_by_the_cosine(self):
		for deg in (0, 30, 55):
			q = synth.tilt_corners(np.random.default_rng(deg), self.square, np.zeros(2), np.radians(deg), 1e7)
			self.assertAlmostEqual(self.area(q) / self.area(self.square), np.cos(np.radians(deg)), places=3)

	def test_near_plane_has_a_near_and_a_far_edge(self):
		q = synth.tilt_corners(np.random.default_rng(1), self.square, np.zeros(2), np.radians(50), 200.0)
		sides = [np.linalg.norm(q[i] - q[(i + 1) % 4]) for i in range(4)]
		self.assertGreater(max(sides[0], sides[2]) / min(sides[0], sides[2]) + max(sides[1], sides[3]) / min(sides[1], sides[3]), 2.3)


class FromPacked(unittest.TestCase):
	def test_shipped_weights_come_back_and_survive_training_mode(self):
		import cv2
		import torch

		import frompacked
		import kxnn
		import registry
		here = os.path.dirname(os.path.abspath(__file__))
		for key in registry.MODELS:
			with self.subTest(key=key):
				entry = registry.MODELS[key]
				net = frompacked.load(key)  # raises when cv2.dnn on the shipped graph disagrees with it
				with open(os.path.join(here, entry["file"]), "rb") as f:
					graph = kxnn.unpack(f.read())[3]
				x = np.random.default_rng(5).random(entry["shape"], dtype=np.float32)
				dnn = cv2.dnn.readNetFromONNX(np.frombuffer(graph, np.uint8))
				dnn.setInput(x)
				want = dnn.forward([t.name for t in entry["outputs"]])
				# Fine-tuning runs in training mode with the BatchNorms frozen: the same function.
				frompacked.freeze_batchnorm(net.train())
				with torch.no_grad():
					got = net(torch.from_numpy(x))
				got = got if isinstance(got, (tuple, list)) else (got,)
				for a, b in zip(want, got):
					np.testing.assert_allclose(a.reshape(b.shape), b.numpy(), atol=1e-3)


if __name__ == "__main__":
	unittest.main()
