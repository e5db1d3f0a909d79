# SPDX-License-Identifier: Apache-2.0
"""The four networks. Only operators that OpenCV 4.6's ONNX importer runs are used:
Conv (BatchNorm folded at export), ReLU, MaxPool, Add, Resize (nearest), GlobalAveragePool,
Flatten, Gemm, ConvTranspose (stride 2, kernel 2). Every network takes its input scaled to 0..1."""
import torch
import torch.nn as nn
import torch.nn.functional as F


def cbr(cin, cout, stride=1, dilation=1, k=3):
	pad = dilation * (k // 2)
	return nn.Sequential(
		nn.Conv2d(cin, cout, k, stride, pad, dilation=dilation, bias=False),
		nn.BatchNorm2d(cout),
		nn.ReLU(inplace=True))


def patches(k, cout):
	"""A first layer over k x k pixel blocks (stride k), so that the layers after it see k * k or
	more channels: 8-bit kernels run one-channel inputs at a fraction of their rate."""
	return nn.Sequential(nn.Conv2d(1, cout, k, k, 0, bias=False), nn.BatchNorm2d(cout), nn.ReLU(inplace=True))


def detect_stem(stem, w):
	"""To stride 8: conv3 (the shipped one) three 3 x 3 stride-2 layers and one more; patch2 a
	2 x 2 block layer in place of the first; patch4 a 4 x 4 block layer in place of the first two."""
	if stem == "conv3":
		return nn.Sequential(cbr(1, w[0], 2), cbr(w[0], w[1], 2), cbr(w[1], w[2], 2), cbr(w[2], w[2]))
	if stem == "patch2":
		return nn.Sequential(patches(2, w[0]), cbr(w[0], w[1], 2), cbr(w[1], w[2], 2), cbr(w[2], w[2]))
	if stem == "patch4":
		return nn.Sequential(patches(4, w[1]), cbr(w[1], w[2], 2), cbr(w[2], w[2]))
	raise ValueError("no stem %s" % stem)


class CodeDetectNet(nn.Module):
	"""Anchor-free detector: three heads at strides 8, 16 and 32, six values a cell
	(log distances left, top, right, bottom; objectness logit; an unused zero)."""

	def __init__(self, w=(8, 16, 24, 56, 80), stem="conv3"):
		super().__init__()
		self.stem = detect_stem(stem, w)
		self.c4 = nn.Sequential(cbr(w[2], w[3], 2), cbr(w[3], w[3]))
		self.c5 = nn.Sequential(cbr(w[3], w[4], 2), cbr(w[4], w[4]), cbr(w[4], w[4], dilation=2),
		                        cbr(w[4], w[4], dilation=4))
		self.lat4 = nn.Conv2d(w[4], w[3], 1)
		self.lat3 = nn.Conv2d(w[3], w[2], 1)
		self.h3 = nn.Sequential(cbr(w[2], w[2]), nn.Conv2d(w[2], 6, 1))
		self.h4 = nn.Sequential(cbr(w[3], w[3]), nn.Conv2d(w[3], 6, 1))
		self.h5 = nn.Sequential(cbr(w[4], w[4]), nn.Conv2d(w[4], 6, 1))
		for head in (self.h3, self.h4, self.h5):
			nn.init.constant_(head[-1].bias[4:5], -4.6)  # objectness prior 1 %

	def forward(self, x):
		p3 = self.stem(x)
		p4 = self.c4(p3)
		p5 = self.c5(p4)
		p4 = p4 + F.interpolate(self.lat4(p5), scale_factor=2.0, mode="nearest")
		p3 = p3 + F.interpolate(self.lat3(p4), scale_factor=2.0, mode="nearest")
		return self.h3(p3), self.h4(p4), self.h5(p5)


class ClassifyNet(nn.Module):
	"""Small strided classifier ending in global average pooling and one fully connected layer."""

	def __init__(self, classes, widths):
		super().__init__()
		layers = []
		cin = 1
		for i, w in enumerate(widths):
			layers.append(cbr(cin, w, 2))
			if i > 0:
				layers.append(cbr(w, w))
			cin = w
		self.features = nn.Sequential(*layers)
		self.fc = nn.Linear(cin, classes)

	def forward(self, x):
		x = self.features(x)
		x = F.adaptive_avg_pool2d(x, 1).flatten(1)
		return self.fc(x)


def code_classify_net():
	return ClassifyNet(6, (16, 32, 64, 96))


def graph_classify_net():
	return ClassifyNet(2, (8, 16, 32, 48, 64))


class SuperResolutionNet(nn.Module):
	"""2x enlargement: features at the input size and at half of it, then a stride-2 transposed
	convolution (each input pixel writes its 2 x 2 output block) added to the nearest-enlarged input.
	The output is the pixel value times the output scale (about 1/255.8)."""

	def __init__(self, w=8, wd=16):
		super().__init__()
		self.head = cbr(1, w)
		self.down = nn.Sequential(cbr(w, wd, 2), cbr(wd, wd), cbr(wd, wd), nn.Conv2d(wd, w, 1))
		self.fuse = cbr(w, w)
		self.up = nn.ConvTranspose2d(w, 1, 2, 2)

	def forward(self, x):
		f = self.head(x)
		f = f + F.interpolate(self.down(f), scale_factor=2.0, mode="nearest")
		return F.interpolate(x, scale_factor=2.0, mode="nearest") + self.up(self.fuse(f))
