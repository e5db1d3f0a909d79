# SPDX-License-Identifier: Apache-2.0
"""How each of the four networks is made: one record per model, under the key registry.py gives
it (detect, codeclass, graphclass, resolution). The record names the network, what its items are,
its seeds, its training cycles and its fine-tuning. train.py, evaluate.py and calibrate.py take
everything from here and hand it on as arguments."""
from dataclasses import dataclass, replace
from typing import Optional, Tuple


@dataclass(frozen=True)
class Items:
	"""What the items of a set are: the maker (datasets.MAKERS) and the shares of its variants.
	A share of 0 spends no random draw, so sets made before a variant existed stay as they were."""
	kind: str  # detect (frames), region (detector-like crops), graph (whole pictures), resolution (pairs)
	dense_qr: float = 0.0  # QR codes drawn dense
	logo_qr: float = 0.0  # QR codes with a logo over the centre
	camera: float = 0.0  # items seen through synth.camera_model
	bars: float = 0.0  # "othercode" symbols drawn from the linear and stacked symbologies, as printed
	family: str = ""  # every code of one family (symbols.FAMILIES): evaluation sets by family


@dataclass(frozen=True)
class Cycle:
	"""One cosine cycle of AdamW. epochs: (full, quick). With new_items every epoch trains on a new
	set; otherwise on one fixed set (items of epoch 0, cached). first: the item epoch of its first
	new set; None starts right after the items of the cycle before."""
	epochs: Tuple[int, int]
	lr: float
	torch_seed: int
	batch_seed: object  # numpy Generator seed of the batch order and the flips
	new_items: bool = True
	first: Optional[int] = None


@dataclass(frozen=True)
class FineTune:
	"""From the shipped file, on new items from item epoch `first` of the training seed, a share of
	them through the camera model (and of their "othercode" symbols linear and stacked ones)."""
	n: int
	epochs: int
	lr: float
	first: int
	camera: float
	torch_seed: int
	batch_seed: object
	bars: float = 0.0


@dataclass(frozen=True)
class QuantTune:
	"""Quantization-aware fine-tuning (qat.py) from the shipped file and its post-training tables,
	on new items from item epoch `first` of the training seed, a share through the camera model;
	distill weighs the float network's outputs as a second target."""
	n: int
	epochs: int
	lr: float
	first: int
	camera: float
	distill: float
	torch_seed: int
	batch_seed: object


@dataclass(frozen=True)
class Calibration:
	"""The detector's objectness shift is chosen on these frames (calibrate.py): (full, quick)."""
	seed: int
	frames: Tuple[int, int]


@dataclass(frozen=True)
class Plan:
	key: str
	net: str  # its constructor in nets.py
	items: Items
	seed: int  # the training items' seed
	eval_seed: int  # held-out items (evaluate.py)
	n: Tuple[int, int]  # items in a set: (full, quick)
	batch: int
	cycles: Tuple[Cycle, ...]
	finetune: Optional[FineTune] = None
	bars: Optional[FineTune] = None  # the fine-tuning that added the linear and stacked symbologies
	calibration: Optional[Calibration] = None
	qat: Optional[QuantTune] = None

	def weights(self, cycle):
		"""The weights file of cycle i: KEY-cycleN.pt, the last one KEY.pt (pack.py's default)."""
		return self.key + (".pt" if cycle == len(self.cycles) - 1 else "-cycle%d.pt" % (cycle + 1))

	def first_epochs(self, quick):
		"""Per cycle, the item epoch of its first set: a cycle never sees the items of the one before."""
		out, after = [], 0
		for c in self.cycles:
			first = after if c.first is None else c.first
			out.append(first)
			after = first + (c.epochs[quick] if c.new_items else 1)
		return out

	def with_camera(self, share):
		"""The items with `share` of them through the camera model."""
		return replace(self.items, camera=share)

	def tuning(self, name):
		"""A fine-tuning record by name: "camera" (finetune) or "bars"."""
		return {"camera": self.finetune, "bars": self.bars}[name]

	def tuned_items(self, ft):
		"""The items of a fine-tuning record."""
		return replace(self.items, camera=ft.camera, bars=ft.bars)


def _fine(n, epochs, lr, first, camera, seed):
	return FineTune(n, epochs, lr, first, camera, torch_seed=seed + 50, batch_seed=(seed, 50))


def _bars(n, epochs, lr, first, camera, seed):
	"""From the shipped (camera-tuned) file: half the "othercode" symbols linear or stacked, the
	camera share of the camera fine-tuning kept so that nothing it learnt is unlearnt."""
	return FineTune(n, epochs, lr, first, camera, torch_seed=seed + 70, batch_seed=(seed, 70), bars=0.5)


def _qat(n, epochs, lr, first, distill, seed):
	return QuantTune(n, epochs, lr, first, camera=0.5, distill=distill, torch_seed=seed + 60, batch_seed=(seed, 60))


# Fine-tuning mixes the scene generator's items with camera items, from item epochs the full
# schedule never reaches (detector: 0 to 113; image classifier: 0 to 16; code classifier: 0).
# Item epochs in use: detector camera 200 to 211, quantization-aware 220 to 229, bars 240 to 251;
# code classifier camera 10 to 12, quantization-aware 15 and 16, bars 20 to 22.
# The shipped detector, code and image classifiers are these plans (12 detector epochs: 6 found
# the same codes with more false boxes; the code classifier at 1e-3 and half camera crops lost
# more on the held-out set).
PLANS = {p.key: p for p in (
	Plan("detect", "CodeDetectNet", Items("detect"), seed=101, eval_seed=201, n=(12000, 4000), batch=16,
	     cycles=(Cycle((24, 6), 3e-3, torch_seed=101, batch_seed=101, first=0),
	             Cycle((8, 2), 1e-3, torch_seed=102, batch_seed=(101, 1)),
	             # Long cycles on new frames still gained at the same share of false boxes.
	             Cycle((18, 2), 1e-3, torch_seed=104, batch_seed=(101, 3), first=60),
	             Cycle((16, 2), 5e-4, torch_seed=105, batch_seed=(101, 3), first=80),
	             Cycle((18, 2), 5e-4, torch_seed=106, batch_seed=(101, 3), first=96)),
	     finetune=_fine(8000, 12, 5e-4, first=200, camera=0.5, seed=101),
	     # About 900 code-free frames: 1,500 frames judged a 2 % share of false boxes too coarsely.
	     calibration=Calibration(seed=105, frames=(3000, 500)),
	     qat=_qat(8000, 10, 1e-4, first=220, distill=1.0, seed=101),
	     bars=_bars(8000, 12, 5e-4, first=240, camera=0.5, seed=101)),
	Plan("codeclass", "code_classify_net", Items("region", dense_qr=0.3, logo_qr=0.25), seed=102, eval_seed=202,
	     n=(60000, 12000), batch=64,
	     cycles=(Cycle((14, 8), 3e-3, torch_seed=102, batch_seed=102, new_items=False),),
	     finetune=_fine(20000, 3, 5e-4, first=10, camera=0.35, seed=102),
	     qat=_qat(20000, 2, 1e-4, first=15, distill=1.0, seed=102),
	     bars=_bars(20000, 3, 5e-4, first=20, camera=0.35, seed=102)),
	Plan("graphclass", "graph_classify_net", Items("graph"), seed=103, eval_seed=203, n=(32000, 6000), batch=32,
	     cycles=(Cycle((16, 8), 3e-3, torch_seed=103, batch_seed=103, new_items=False),
	             Cycle((16, 2), 1e-3, torch_seed=104, batch_seed=(103, 1))),
	     finetune=_fine(16000, 3, 3e-4, first=40, camera=0.3, seed=103)),
	Plan("resolution", "SuperResolutionNet", Items("resolution"), seed=104, eval_seed=204, n=(30000, 8000), batch=32,
	     cycles=(Cycle((12, 6), 2e-3, torch_seed=104, batch_seed=104, new_items=False),)),
)}

