# SPDX-License-Identifier: Apache-2.0
"""Checks of the training side: the camera model, the plans, the generated sets and scenes,
loading shipped containers back into torch, and quantization-aware fine-tuning's rounding: python3 -m unittest models/test_camera.py (CTest runs
it when python3 has torch, onnx and cv2; the sets and scenes need the built kx_code_renderer)."""
import os
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import datasets  # noqa: E402
import plans  # noqa: E402
import registry  # noqa: E402
import symbols  # noqa: E402
import synth  # noqa: E402


def have_renderer():
	try:
		return bool(symbols.renderer_path())
	except RuntimeError:
		return False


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


class Plans(unittest.TestCase):
	def test_every_model_has_one_plan_and_its_network_has_the_engines_shapes(self):
		import torch

		import pack
		self.assertEqual(sorted(plans.PLANS), sorted(registry.MODELS))
		for key, entry in registry.MODELS.items():
			with self.subTest(key=key):
				self.assertIn(plans.PLANS[key].items.kind, datasets.MAKERS)
				with torch.no_grad():
					out = pack.build(key).eval()(torch.zeros(*entry["shape"]))
				out = out if isinstance(out, (tuple, list)) else (out,)
				# Outputs are (N, C, H, W), or (N, C) after the fully connected layer; records are (N, H, W, C).
				got = [tuple(o.shape) if o.dim() == 4 else (o.shape[0], o.shape[1], 1, 1) for o in out]
				want = [(t.dims[0], t.dims[3], t.dims[1], t.dims[2]) for t in entry["outputs"]]
				self.assertEqual(got, want)

	def test_no_cycle_sees_the_items_of_another_nor_fine_tuning_those_of_the_schedule(self):
		for key, plan in plans.PLANS.items():
			for quick in (0, 1):
				with self.subTest(key=key, quick=quick):
					seen = set()
					for cycle, first in zip(plan.cycles, plan.first_epochs(quick)):
						epochs = set(range(first, first + (cycle.epochs[quick] if cycle.new_items else 1)))
						self.assertFalse(seen & epochs)
						seen |= epochs
					if plan.finetune and not quick:  # item indices: its sets hold ft.n items, the schedule's n
						ft = plan.finetune
						self.assertLessEqual((max(seen) + 1) * plan.n[0], ft.first * ft.n)
						if plan.qat:  # quantization-aware fine-tuning after both
							self.assertLessEqual((ft.first + ft.epochs) * ft.n, plan.qat.first * plan.qat.n)
						if plan.bars:  # and the linear and stacked codes' fine-tuning after all of them
							last = plan.qat or ft
							self.assertLessEqual((last.first + last.epochs) * last.n, plan.bars.first * plan.bars.n)


@unittest.skipUnless(have_renderer(), "needs the built kx_code_renderer")
class Sets(unittest.TestCase):
	items = plans.Items("region", dense_qr=0.3, logo_qr=0.25, camera=0.5)  # both looks, every symbol style

	def made(self, items, seed, start, stop):
		maker = datasets.Maker(items, seed)
		return datasets.collate(items.kind, [maker(i) for i in range(start, stop)])

	def assertSameSet(self, a, b):
		self.assertEqual(sorted(a), sorted(b))
		for k in a:
			np.testing.assert_array_equal(a[k], b[k], err_msg=k)

	def test_item_i_is_the_same_however_the_set_is_made(self):
		want = self.made(self.items, 7, 0, 12)
		for workers in (1, 3):
			with self.subTest(workers=workers):
				self.assertSameSet(datasets.generate(self.items, 7, 12, workers, cache=None), want)
				self.assertSameSet(next(datasets.stream(self.items, 7, 12, 1, workers)), want)
		later = list(datasets.stream(self.items, 7, 4, 2, 2, first=2))  # epochs 2 and 3: items 8 to 15
		self.assertSameSet(later[0], self.made(self.items, 7, 8, 12))
		self.assertSameSet(later[1], self.made(self.items, 7, 12, 16))

	def test_a_camera_set_leaves_the_next_set_alone(self):
		plain = plans.Items("region", dense_qr=0.3, logo_qr=0.25)
		first = datasets.generate(plain, 8, 10, 2, cache=None)
		camera = datasets.generate(self.items, 8, 10, 2, cache=None)
		self.assertFalse(np.array_equal(first["x"], camera["x"]))
		self.assertSameSet(datasets.generate(plain, 8, 10, 2, cache=None), first)

	def test_the_cache_keeps_sets_of_other_items_apart(self):
		plain = plans.Items("region", dense_qr=0.3, logo_qr=0.25)
		with tempfile.TemporaryDirectory() as cache:
			a = datasets.generate(plain, 9, 6, 1, cache)
			b = datasets.generate(self.items, 9, 6, 1, cache)
			self.assertEqual(len(os.listdir(cache)), 2)
			self.assertSameSet(datasets.generate(plain, 9, 6, 1, cache), a)
			self.assertSameSet(datasets.generate(self.items, 9, 6, 1, cache), b)


@unittest.skipUnless(have_renderer(), "needs the built kx_code_renderer")
class Scenes(unittest.TestCase):
	def test_symbols_lie_inside_the_frame_and_clear_of_each_other(self):
		source = symbols.SymbolSource(3)
		for camera in (False, True):
			placed = 0
			for seed in range(12):
				with self.subTest(camera=camera, seed=seed):
					img, boxes, classes = synth.scene(np.random.default_rng(seed), source, 360, 480, 3, (40, 200),
					                                  camera=camera)
					self.assertEqual((img.shape, img.dtype), ((360, 480), np.uint8))
					self.assertEqual(len(boxes), len(classes))
					placed += len(boxes)
					self.assertTrue(np.all(boxes[:, :2] >= 0) and np.all(boxes[:, 2] <= 480) and np.all(boxes[:, 3] <= 360))
					for i in range(len(boxes)):
						for j in range(i):
							a, b = boxes[i], boxes[j]
							self.assertTrue(a[2] < b[0] or a[0] > b[2] or a[3] < b[1] or a[1] > b[3], (a, b))
			self.assertGreater(placed, 12)  # not a test of nothing


@unittest.skipUnless(have_renderer(), "needs the built kx_code_renderer")
class LinearSymbols(unittest.TestCase):
	def test_the_renderer_reads_back_what_a_reader_reports(self):
		# The check digit a retail writer adds, an EAN-13 of a leading 0 as UPC-A, Codabar without
		# its start and stop; nothing for a text the writer refuses (ITF needs an even count).
		jobs = [("EAN13", "590123412345"), ("EAN13", "012345678905"), ("UPCE", "0123456"), ("Codabar", "A40156B"),
		        ("ITF", "123")]
		got = [text for _, text in symbols.render_read(jobs)]
		self.assertEqual(got, ["5901234123457", "123456789050", "01234565", "40156", None])

	def test_printed_bars_lie_inside_their_picture_with_their_quiet_zones(self):
		source = symbols.SymbolSource(5, per_format=3, bars=1.0)
		rng = np.random.default_rng(2)
		for fmt in symbols.BAR_WEIGHTS:
			modules = source.bar_pool[fmt][0]
			for _ in range(6):
				with self.subTest(fmt=fmt):
					img, outline = symbols.printed_bars(rng, fmt, modules, 3 * modules.shape[1], readable=True)
					x0, y0 = outline.min(0).astype(int)
					x1, y1 = outline.max(0).astype(int)
					self.assertTrue(0 <= x0 < x1 <= img.shape[1] and 0 <= y0 < y1 <= img.shape[0])
					self.assertLess(img[y0:y1, x0:x1].min(), 0.2)  # the bars are inside the outline
					if fmt not in symbols.STACKED:  # and a quiet zone of 10 modules or more on both sides
						self.assertGreater(img[y0:y1, max(0, x0 - 29):x0 - 1].min(), 0.5)
						self.assertGreater(img[y0:y1, x1 + 1:x1 + 29].min(), 0.5)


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


def detector_frames(n):
	"""Camera-like frames: square blocks under a left-to-right shading, with noise."""
	out = []
	for i in range(n):
		rng = np.random.default_rng(i)
		f = np.kron((rng.random((30, 40)) > 0.5).astype(np.float32), np.ones((16, 16), np.float32)) * 180 + 40
		f = f * np.linspace(0.5, 1.0, 640, dtype=np.float32)[None, :] + rng.normal(0, 6, f.shape)
		out.append(np.clip(f, 0, 255).astype(np.uint8))
	return np.stack(out)


class QuantizationAware(unittest.TestCase):
	"""qat.py on the shipped detector with tables from four frames, before any training."""

	@classmethod
	def setUpClass(cls):
		import kxnn
		import qat
		import quantize
		cls.entry = registry.MODELS["detect"]
		with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), cls.entry["file"]), "rb") as f:
			_, ins, outs, graph, _ = kxnn.unpack_all(f.read())
		cls.frames = detector_frames(4)
		cls.section = quantize.tables_for_graph(graph, ins, outs, cls.frames)
		cls.net = qat.QatNet(graph, cls.section, learn_scales=True)

	def test_written_weights_are_the_integers_the_adapter_derives(self):
		import kxnn
		import quantize
		with tempfile.TemporaryDirectory() as d:
			import qat
			with open(qat.write(self.net, self.entry, d), "rb") as f:
				_, _, _, graph, section = kxnn.unpack_all(f.read())
		g = quantize.Graph(graph)
		self.assertEqual(set(section.weights), set(self.section.weights))
		for w, (node, axis) in g.weighted().items():
			if w not in section.weights:
				continue
			shape = [1] * g.consts[w].dim()
			shape[axis] = -1
			scales = np.asarray(section.weights[w], np.float64).reshape(shape)
			q = g.consts[w].double().numpy() / scales
			with self.subTest(weights=w):
				np.testing.assert_allclose(q, np.round(q), atol=1e-3)
				self.assertLessEqual(np.abs(np.round(q)).max(), 127)
				if len(node.input) > 2 and node.input[2]:
					unit = section.values[node.input[0]][0] * np.asarray(section.weights[w], np.float64)
					k = g.consts[node.input[2]].double().numpy() / unit
					np.testing.assert_allclose(k, np.round(k), atol=1e-2)

	@unittest.skipUnless(os.path.exists(__import__("cpuadapter").DEFAULT_LIB), "needs the built adapter")
	def test_the_adapter_runs_what_torch_rounds(self):
		import qat
		with tempfile.TemporaryDirectory() as d:
			mean, most, _ = qat.agreement(self.net, qat.write(self.net, self.entry, d), self.frames[:2])
		# Measured: 0.01 steps on average, at most 2 (sums in another order); a wrong zero
		# point, bias unit or fold moves whole regions by many steps.
		self.assertLess(mean, 0.05)
		self.assertLessEqual(most, 4)

	def test_the_rounding_passes_gradients_to_weights_biases_and_learned_scales(self):
		import torch
		x = torch.from_numpy(self.frames[:1].astype(np.float32) / 255.0)[:, None]
		self.net.zero_grad()
		sum(o.float().pow(2).mean() for o in self.net(x)).backward()
		for name, key in self.net.keys.items():
			with self.subTest(parameter=name):
				g = self.net.params[key].grad
				self.assertIsNotNone(g)
				self.assertGreater(float(g.abs().max()), 0)
		learned = [self.net.scales[k].grad for k in self.net.learned]
		self.assertTrue(learned)
		self.assertTrue(all(g is not None and float(g.abs()) > 0 for g in learned))


if __name__ == "__main__":
	unittest.main()
