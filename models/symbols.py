# SPDX-License-Identifier: Apache-2.0
"""Code symbols for the generator: zxing-cpp's writer (through the kx_code_renderer tool) for
QR, Data Matrix, Aztec, PDF417, EAN-13 and Code 128, and for the linear and stacked sources (EAN,
UPC, Code 128, 39 and 93, ITF, Codabar, PDF417 as on products, labels and screens); drawn here:
Micro QR look-alikes (the zxing-cpp 1.4 writer cannot write Micro QR) and the two round-code
stand-ins.

A symbol is a float32 image in 0..1 (0 = dark ink) without quiet zone, plus its class:
0 qrcode, 1 alipayroundcode stand-in, 2 wechatroundcode stand-in, 3 othercode."""
import os
import subprocess
import tempfile

import cv2
import numpy as np

QR, ROUND_A, ROUND_B, OTHER = 0, 1, 2, 3
RENDERED = ("QRCode", "DataMatrix", "Aztec", "PDF417", "EAN13", "Code128")
LINEAR = ("EAN13", "Code128")
# The linear and stacked symbologies a camera app meets on products, parcels, tickets and cards.
RETAIL = ("EAN13", "EAN8", "UPCA", "UPCE")
BARS = RETAIL + ("Code128", "Code39", "Code93", "ITF", "Codabar")
STACKED = ("PDF417",)
# Families a set may restrict its codes to (evaluation by family); "" draws every class.
FAMILIES = ("", "qr", "matrix", "bars", "stacked")
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -./:=?&"


def renderer_path():
	here = os.path.dirname(os.path.abspath(__file__))
	for cand in (os.environ.get("KX_CODE_RENDERER", ""), os.path.join(here, "..", "build", "models", "kx_code_renderer")):
		if cand and os.path.exists(cand):
			return cand
	raise RuntimeError("kx_code_renderer not found: build the project or set KX_CODE_RENDERER")


def _random_text(rng, fmt):
	if fmt == "EAN13":
		return "".join(str(d) for d in rng.integers(0, 10, 12))
	if fmt == "Code128":
		n = int(rng.integers(4, 20))
	elif fmt == "QRCode":
		n = int(rng.choice([int(rng.integers(3, 30)), int(rng.integers(30, 150))]))
	else:
		n = int(rng.integers(3, 60))
	if fmt == "QRCode" and rng.random() < 0.3:
		return "https://" + "".join(rng.choice(list("abcdefghijklmnopqrstuvwxyz0123456789/"), n))
	return "".join(rng.choice(list(ALPHABET), n)).strip() or "X"


def bar_text(rng, fmt):
	"""Contents each linear writer takes: the retail codes' digits without their check digit, ITF
	an even count, Codabar between start and stop letters."""
	digits = lambda n: "".join(str(d) for d in rng.integers(0, 10, n))  # noqa: E731
	if fmt in ("EAN13", "EAN8", "UPCA"):
		return digits({"EAN13": 12, "EAN8": 7, "UPCA": 11}[fmt])
	if fmt == "UPCE":
		return "0" + digits(6)
	if fmt == "ITF":
		return digits(2 * int(rng.integers(3, 10)))
	if fmt == "Codabar":
		stops = list("ABCD")
		return str(rng.choice(stops)) + "".join(rng.choice(list("0123456789-$:/.+"), int(rng.integers(3, 16)))) + \
			str(rng.choice(stops))
	if fmt in ("Code39", "Code93"):
		return "".join(rng.choice(list("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. "), int(rng.integers(3, 16)))).strip() or "X"
	return "".join(rng.choice(list(ALPHABET), int(rng.integers(3, 60 if fmt == "PDF417" else 24)))).strip() or "X"


def _dense_text(rng, fmt):
	"""Long contents (QR versions of about 10 to 30), as on tickets, invoices and vCards."""
	return "".join(rng.choice(list(ALPHABET), int(rng.integers(150, 900)))).strip() or "X"


def render_read(jobs):
	"""(module matrix (uint8, 1 = light), text a reader gives back) of (format, text) jobs from
	zxing-cpp's writer, one run of kx_code_renderer for all; (None, None) for a job the writer refused."""
	exe = renderer_path()
	with tempfile.TemporaryDirectory() as tmp:
		paths = [os.path.join(tmp, "%d.pgm" % i) for i in range(len(jobs))]
		lines = "".join("%s\t%s\t%s\n" % (fmt, text, path) for (fmt, text), path in zip(jobs, paths))
		out = subprocess.run([exe], input=lines, capture_output=True, text=True, check=True).stdout
		ok = {line.split(" ", 2)[1] for line in out.splitlines() if line.startswith("ok ")}
		read = dict(line[5:].split("\t", 1) for line in out.splitlines() if line.startswith("read "))
		matrices = [cv2.imread(path, cv2.IMREAD_GRAYSCALE) if path in ok else None for path in paths]
		texts = [read.get(path) for path in paths]
	return [(None, None) if m is None else ((m > 127).astype(np.uint8), t) for m, t in zip(matrices, texts)]


def render(jobs):
	"""Module matrices (uint8, 1 = light) of (format, text) jobs; None for a job the writer refused."""
	return [m for m, _ in render_read(jobs)]


def render_pool(rng, per_format, formats=RENDERED, text=_random_text):
	"""Renders per_format symbols of every zxing-written format; returns {format: [module matrix]}."""
	jobs = [(fmt, text(rng, fmt)) for fmt in formats for _ in range(per_format)]
	pool = {f: [] for f in formats}
	for (fmt, _), m in zip(jobs, render(jobs)):
		if m is not None:
			pool[fmt].append(m)
	return pool


def blown_up(modules, k, quiet):
	"""A module matrix drawn at k px a module with `quiet` light modules around it, as float32,
	and its outline (corners without the quiet zone)."""
	img = cv2.resize(modules.astype(np.float32), None, fx=k, fy=k, interpolation=cv2.INTER_NEAREST)
	q = quiet * k
	h, w = img.shape
	return np.pad(img, q, constant_values=1.0), np.float32([[q, q], [q + w, q], [q + w, q + h], [q, q + h]])


def micro_qr_modules(rng):
	"""A Micro QR look-alike: one finder pattern, its separator, timing rows and random data."""
	n = int(rng.choice([11, 13, 15, 17]))
	m = (rng.random((n, n)) > 0.5).astype(np.uint8)
	m[:8, :8] = 1
	m[0:7, 0:7] = 0
	m[1:6, 1:6] = 1
	m[2:5, 2:5] = 0
	m[0, 8:] = np.arange(8, n) % 2
	m[8:, 0] = np.arange(8, n) % 2
	return m


def round_code_a(rng, size):
	"""Stand-in A: concentric rings of dark arc segments around a solid disc with a light rim."""
	img = np.ones((size, size), np.float32)
	c = size / 2.0
	rings = int(rng.integers(3, 6))
	r_in, r_out = 0.30 * c, 0.98 * c
	step = (r_out - r_in) / rings
	yy, xx = np.mgrid[0:size, 0:size].astype(np.float32) + 0.5
	rr = np.hypot(xx - c, yy - c)
	aa = (np.arctan2(yy - c, xx - c) + np.pi) / (2 * np.pi)
	for k in range(rings):
		sectors = int(rng.integers(24, 56))
		bits = rng.random(sectors) < 0.55
		inner, outer = r_in + k * step + 0.12 * step, r_in + (k + 1) * step - 0.12 * step
		band = (rr >= inner) & (rr < outer)
		idx = np.minimum((aa * sectors).astype(int), sectors - 1)
		img[band & bits[idx]] = 0.0
	img[rr < 0.24 * c] = 0.0
	img[(rr < 0.16 * c)] = 1.0 if rng.random() < 0.5 else 0.0
	img[(rr >= 0.985 * c)] = 1.0
	return img


def round_code_b(rng, size):
	"""Stand-in B: a dot field inside a thick dark circle, with three bullseye marks at 120 degrees
	and a light centre with a small dark mark."""
	img = np.ones((size, size), np.float32)
	c = size / 2.0
	yy, xx = np.mgrid[0:size, 0:size].astype(np.float32) + 0.5
	rr = np.hypot(xx - c, yy - c)
	img[(rr > 0.90 * c) & (rr <= 0.99 * c)] = 0.0
	n = int(rng.integers(21, 33))
	cell = 1.6 * c / n
	dot = 0.36 * cell
	for i in range(n):
		for j in range(n):
			px, py = c - 0.8 * c + (i + 0.5) * cell, c - 0.8 * c + (j + 0.5) * cell
			d = np.hypot(px - c, py - c)
			if d < 0.80 * c and d > 0.22 * c and rng.random() < 0.5:
				cv2.circle(img, (int(px * 8), int(py * 8)), max(1, int(dot * 8)), 0.0, -1, cv2.LINE_AA, 3)
	base = rng.uniform(0, 2 * np.pi)
	for k in range(3):
		a = base + k * 2 * np.pi / 3
		ex, ey = c + 0.62 * c * np.cos(a), c + 0.62 * c * np.sin(a)
		for rad, val in ((0.16, 1.0), (0.13, 0.0), (0.09, 1.0), (0.05, 0.0)):
			cv2.circle(img, (int(ex * 8), int(ey * 8)), int(rad * c * 8), val, -1, cv2.LINE_AA, 3)
	img[rr < 0.20 * c] = 1.0
	cv2.rectangle(img, (int(c - 0.09 * c), int(c - 0.09 * c)), (int(c + 0.09 * c), int(c + 0.09 * c)), 0.0, -1)
	return img


def logo(rng, n):
	"""What camera-app QR codes carry over their centre: a mark on a light plate, a few letters,
	or a small picture."""
	patch = np.ones((n, n), np.float32)
	b = max(1, n // 10) if rng.random() < 0.7 else 0
	inner = n - 2 * b
	kind = int(rng.integers(3))
	if kind == 0:
		cv2.circle(patch, (n // 2, n // 2), max(1, int(inner * rng.uniform(0.25, 0.5))), float(rng.uniform(0.0, 0.6)), -1)
	elif kind == 1:
		letters = "".join(rng.choice(list("ABCDEFGHKMNPRSTWXZ"), int(rng.integers(1, 4))))
		scale = max(0.2, inner / (22.0 * len(letters)))
		cv2.putText(patch, letters, (b + 1, b + int(inner * 0.7)), cv2.FONT_HERSHEY_SIMPLEX, scale,
		            float(rng.uniform(0.0, 0.4)), max(1, int(scale * 2)))
	else:
		picture = cv2.resize(rng.random((4, 4)).astype(np.float32), (inner, inner), interpolation=cv2.INTER_CUBIC)
		patch[b:b + inner, b:b + inner] = np.clip(picture, 0.0, 1.0)
	return patch


# Where the retail codes' guard bars lie, by the symbol's module count (without quiet zone): they
# reach down into the digits printed under the bars, and the digits sit between them.
GUARDS = {95: ((0, 3), (45, 50), (92, 95)), 67: ((0, 3), (31, 36), (64, 67)), 51: ((0, 3), (45, 51))}
# How often each linear or stacked symbology is drawn: retail codes on every product, Code 128 on
# parcels, PDF417 on tickets and cards.
BAR_WEIGHTS = {"EAN13": 0.16, "EAN8": 0.06, "UPCA": 0.12, "UPCE": 0.06, "Code128": 0.18, "Code39": 0.08,
               "Code93": 0.04, "ITF": 0.06, "Codabar": 0.04, "PDF417": 0.2}


def _text_in(img, x0, x1, y0, y1, text):
	"""text in dark ink, as large as fits the box x0..x1, y0..y1."""
	if y1 - y0 < 4 or x1 - x0 < 4 or not text:
		return
	font = cv2.FONT_HERSHEY_SIMPLEX
	(tw, th), _ = cv2.getTextSize(text, font, 1.0, 2)
	scale = min(0.95 * (x1 - x0) / max(tw, 1), 0.8 * (y1 - y0) / max(th, 1))
	thick = max(1, int(round(scale * 2)))
	(tw, th), _ = cv2.getTextSize(text, font, scale, thick)
	cv2.putText(img, text, (int(x0 + (x1 - x0 - tw) / 2), int(y0 + (y1 - y0 + th) / 2)), font, scale, 0.0, thick,
	            cv2.LINE_AA)


def _retail_digits(rng, img, modules, k, left, top, band):
	"""The guard bars drawn down into the band under the bars, and digits between and beside them."""
	guards = GUARDS.get(modules)
	if guards is None:
		return
	bars_row = img[top - 1, left:left + int(round(modules * k))].copy()
	reach = int(band * rng.uniform(0.4, 0.7))
	for a, b in guards:
		x0, x1 = left + int(a * k), min(left + len(bars_row), left + int(np.ceil(b * k)))
		img[top:top + reach, x0:x1] = bars_row[x0 - left:x1 - left]
	digits = lambda n: "".join(str(d) for d in rng.integers(0, 10, n))  # noqa: E731
	y0, y1 = top + int(0.1 * band), top + band
	for (_, a), (b, _) in zip(guards[:-1], guards[1:]):
		_text_in(img, left + a * k + k, left + b * k - k, y0, y1, digits((b - a) // 7))
	if modules != 67:  # the number system digit before the bars (and UPC's check digit after)
		_text_in(img, left - 7 * k, left - k, y0, y1, digits(1))
		if modules != 95 or rng.random() < 0.5:
			_text_in(img, left + modules * k + k, left + modules * k + 7 * k, y0, y1, digits(1))


def bar_symbol(rng, fmt, modules, side, quiet=None):
	"""A linear symbol `side` px across its bars as printed: bars of the height of its kind, the
	digits under retail codes (their guard bars reaching into them), a line of text under or over
	the others, now and then ITF's bearer bars; (image with its quiet zone, outline of the bars).
	quiet: (fewest, most) modules of quiet zone, as the symbologies demand them for a code that
	must read (then the bearer bars run along the bars only); by default fewer now and then."""
	w = modules.shape[1]
	side = int(max(8, side))
	k = side / w
	retail = fmt in RETAIL
	height = max(4, int(side * (rng.uniform(0.3, 0.75) if retail else rng.uniform(0.12, 0.6))))
	bars = cv2.resize(np.repeat(modules[:1].astype(np.float32), 2, axis=0), (side, height),
	                  interpolation=cv2.INTER_AREA if side < w else cv2.INTER_NEAREST)
	lo, hi = quiet or (7 if retail else 5, 12)
	qx, qy = max(2, int(round(k * rng.uniform(lo, hi)))), max(2, int(round(k * rng.uniform(1, 4))))
	band = int(k * rng.uniform(7, 11)) if rng.random() < 0.8 else 0
	over = not retail and band and rng.random() < 0.4
	img = np.ones((2 * qy + height + band, 2 * qx + side), np.float32)
	top = qy + (band if over else 0)
	img[top:top + height, qx:qx + side] = bars
	if band and retail:
		_retail_digits(rng, img, w, k, qx, top + height, band)
	elif band:
		y0 = qy if over else top + height
		text = "".join(rng.choice(list("0123456789ABCDEFGHJKLMNPRSTUVWXYZ- "), int(rng.integers(4, 16)))).strip()
		_text_in(img, qx + 0.1 * side * rng.random(), qx + side * rng.uniform(0.6, 1.0), y0 + 0.15 * band, y0 + band, text)
	if fmt == "ITF" and rng.random() < 0.4:  # bearer bars round an ITF-14 on a carton
		t = max(1, int(k * rng.uniform(2, 5)))
		if quiet:
			img[max(0, top - t):top, :] = 0.0
			img[top + height:top + height + t, :] = 0.0
		else:
			cv2.rectangle(img, (qx // 3, top - t), (img.shape[1] - 1 - qx // 3, top + height + t - 1), 0.0, t)
	return img, np.float32([[qx, top], [qx + side, top], [qx + side, top + height], [qx, top + height]])


def stacked_symbol(rng, modules, side):
	"""PDF417 `side` px across, its rows of any height from flat tickets to square cards."""
	h, w = modules.shape
	height = max(6, int(side * rng.uniform(0.2, 0.75)))
	img = cv2.resize(modules.astype(np.float32), (int(side), height),
	                 interpolation=cv2.INTER_AREA if side < w else cv2.INTER_NEAREST)
	q = max(2, int(round(side / w * rng.uniform(2, 5))))
	out = np.pad(img, q, constant_values=1.0)
	return out, np.float32([[q, q], [q + side, q], [q + side, q + height], [q, q + height]])


def on_label(rng, img, outline, readable=False):
	"""The symbol on a label: paper around it, lines of text, sometimes a printed frame; readable:
	no line of text reaching into the symbol's own picture."""
	h, w = img.shape
	mx, my = int(w * rng.uniform(0.03, 0.25)), int(h * rng.uniform(0.1, 0.6))
	out = np.pad(img, ((my, my), (mx, mx)), constant_values=1.0)
	for _ in range(int(rng.integers(1, 5))):
		y0 = int(rng.uniform(0, out.shape[0] - 4))
		if my <= y0 < my + h - 4:
			continue
		text = "".join(rng.choice(list(ALPHABET), int(rng.integers(4, 24)))).strip()
		y1 = y0 + max(5, my * 0.6)
		if readable and y0 < my + h and y1 > my:
			continue
		_text_in(out, rng.uniform(0, 0.3) * out.shape[1], rng.uniform(0.5, 1.0) * out.shape[1], y0, y1, text)
	if rng.random() < 0.3:
		cv2.rectangle(out, (1, 1), (out.shape[1] - 2, out.shape[0] - 2), 0.0, max(1, int(0.01 * out.shape[1])))
	return out, outline + np.float32([mx, my])


def on_screen(rng, img, outline):
	"""The symbol on a phone or monitor screen: a dark bezel round the lit area, and the pixel grid
	that beats against the camera's."""
	h, w = img.shape
	pitch = float(rng.uniform(1.5, 4.0))
	yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
	grid = 1.0 - rng.uniform(0.05, 0.3) * ((np.sin(xx * np.pi / pitch) ** 2) * (np.sin(yy * np.pi / pitch) ** 2))
	lit = img * grid.astype(np.float32) * float(rng.uniform(0.8, 1.0))
	b = int(max(w, h) * rng.uniform(0.02, 0.15))
	return np.pad(lit, b, constant_values=float(rng.uniform(0.0, 0.15))), outline + np.float32([b, b])


# The quiet zones, in modules, a code needs to read: EAN-13's left one, and every other linear
# symbology's (EAN-8 and UPC ask for 7 to 9).
READABLE_QUIET = {"retail": (11, 14), "other": (10, 14)}


def printed_bars(rng, fmt, modules, side, readable=False):
	"""A linear or stacked symbol as it is met: plain, on a label or on a screen; readable: with the
	quiet zones its symbology demands (a benchmark's codes), not now and then fewer (training's)."""
	quiet = READABLE_QUIET["retail" if fmt in RETAIL else "other"] if readable else None
	img, outline = stacked_symbol(rng, modules, side) if fmt in STACKED else bar_symbol(rng, fmt, modules, side, quiet)
	u = rng.random()
	if u < 0.35:
		return on_label(rng, img, outline, readable)
	if u < 0.5:
		return on_screen(rng, img, outline)
	return img, outline


class SymbolSource:
	"""Draws a random symbol of a class as a float image of about `side` pixels (its longer side),
	returned with a quiet zone of light pixels and the symbol's outline (corners, or points of its circle)."""

	def __init__(self, seed, per_format=300, dense_qr=0.0, logo_qr=0.0, bars=0.0, family=""):
		self.seed = seed
		self.logo_qr = logo_qr  # share of QR codes with a logo over their centre (0: no draw spent)
		self.pool = render_pool(np.random.default_rng(seed), per_format)
		# Dense QR codes, drawn instead of an ordinary one with this probability (0: never,
		# and no random draw is spent on it, so sets made without them stay as they were).
		self.dense_qr = dense_qr
		if dense_qr > 0:
			self.dense = render_pool(np.random.default_rng([seed, 1]), 150, ("QRCode",), _dense_text)["QRCode"]
		# Share of "othercode" symbols drawn from the linear and stacked symbologies, as printed
		# (0: none, no draw spent); family: every code of one family (FAMILIES), for evaluation.
		self.bars, self.family = bars, family
		if bars > 0 or family in ("bars", "stacked"):
			self.bar_pool = render_pool(np.random.default_rng([seed, 3]), 120, BARS + STACKED, bar_text)

	def _bar_format(self, rng):
		names = [f for f in BAR_WEIGHTS if self.family != "bars" or f not in STACKED]
		if self.family == "stacked":
			names = list(STACKED)
		p = np.array([BAR_WEIGHTS[f] for f in names])
		return str(rng.choice(names, p=p / p.sum()))

	def _other_format(self, rng):
		"""The symbology of an "othercode" symbol, and whether it is drawn as printed bars."""
		if self.family in ("bars", "stacked") or (self.family == "" and self.bars > 0 and rng.random() < self.bars):
			return self._bar_format(rng), True
		if self.family == "matrix":
			return str(rng.choice(["DataMatrix", "Aztec"])), False
		return str(rng.choice(["DataMatrix", "Aztec", "PDF417", "EAN13", "Code128"])), False

	def draw_class(self, rng):
		if self.family:
			return QR if self.family == "qr" else OTHER
		u = rng.random()
		if u < 0.40:
			return QR
		if u < 0.52:
			return ROUND_A
		if u < 0.64:
			return ROUND_B
		return OTHER

	def symbol(self, rng, cls, side):
		side = max(8, int(side))
		self.last_modules = 40  # round codes and look-alikes: about their ring or dot pitch
		if cls == ROUND_A:
			img, quiet = round_code_a(rng, side), side * rng.uniform(0.04, 0.15)
		elif cls == ROUND_B:
			img, quiet = round_code_b(rng, side), side * rng.uniform(0.04, 0.15)
		else:
			printed = False
			if cls == QR:
				fmt = "MicroQR" if rng.random() < 0.12 else "QRCode"
			else:
				fmt, printed = self._other_format(rng)
			if printed:
				modules = self.bar_pool[fmt][int(rng.integers(len(self.bar_pool[fmt])))]
				self.last_modules = modules.shape[1]
				return printed_bars(rng, fmt, modules, side)
			if fmt == "MicroQR":
				modules = micro_qr_modules(rng)
			elif fmt == "QRCode" and self.dense_qr > 0 and rng.random() < self.dense_qr:
				modules = self.dense[int(rng.integers(len(self.dense)))]
			else:
				modules = self.pool[fmt][int(rng.integers(len(self.pool[fmt])))]
			h, w = modules.shape
			self.last_modules = w  # the camera model blurs by a share of the module pitch
			if fmt in LINEAR:
				width = side
				height = max(4, int(side * rng.uniform(0.25, 0.7)))
				img = cv2.resize(np.repeat(modules[:1].astype(np.float32), 2, axis=0), (width, height),
				                 interpolation=cv2.INTER_AREA if width < w else cv2.INTER_NEAREST)
				quiet = max(2.0, width / w * rng.uniform(6, 12))
			elif fmt == "PDF417":
				width = side
				height = max(6, int(side * rng.uniform(0.3, 0.6)))
				img = cv2.resize(modules.astype(np.float32), (width, height),
				                 interpolation=cv2.INTER_AREA if width < w else cv2.INTER_NEAREST)
				quiet = max(2.0, width / w * rng.uniform(1, 4))
			else:
				img = cv2.resize(modules.astype(np.float32), (side, int(round(side * h / w))),
				                 interpolation=cv2.INTER_AREA if side < w else cv2.INTER_NEAREST)
				if fmt == "QRCode" and self.logo_qr > 0 and rng.random() < self.logo_qr:
					n = max(3, int(side * rng.uniform(0.15, 0.35)))
					y0, x0 = (img.shape[0] - n) // 2, (img.shape[1] - n) // 2
					img[y0:y0 + n, x0:x0 + n] = logo(rng, n)
				quiet = max(2.0, side / w * rng.uniform(1, 4))
		q = int(round(quiet))
		h, w = img.shape
		out = np.pad(img, q, constant_values=1.0)
		if cls in (ROUND_A, ROUND_B):
			a = np.linspace(0, 2 * np.pi, 32, endpoint=False)
			outline = np.stack([q + w / 2 * (1 + np.cos(a)), q + h / 2 * (1 + np.sin(a))], 1).astype(np.float32)
		else:
			outline = np.float32([[q, q], [q + w, q], [q + w, q + h], [q, q + h]])
		return out, outline

	def qr_with_modules(self, rng, modules):
		"""A QR code of about `modules` modules a side (versions 1 to 20 rendered on first use), at
		2 or 3 px a module, quiet zone of 1 to 4 modules; returns (image, outline, modules)."""
		if not hasattr(self, "by_size"):
			pool = render_pool(np.random.default_rng([self.seed, 2]), 400, ("QRCode",),
			                   lambda r, f: "".join(r.choice(list(ALPHABET), int(r.integers(1, 420)))).strip() or "X")
			self.by_size = sorted(pool["QRCode"], key=lambda m: m.shape[1])
		sizes = np.array([m.shape[1] for m in self.by_size])
		near = np.flatnonzero(np.abs(sizes - modules) <= max(2, abs(sizes - modules).min()))
		m = self.by_size[int(rng.choice(near))]
		k = int(rng.integers(2, 4))
		out, outline = blown_up(m, k, int(rng.integers(1, 5)))
		return out, outline, m.shape[1]
