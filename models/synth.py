# SPDX-License-Identifier: Apache-2.0
"""Synthetic scenes: natural photos and procedural textures, text and clutter as backgrounds,
symbols composited with random scale, rotation, perspective and print contrast, then seen either
through the scene generator's camera effects (uneven light, glare, blur, noise, low contrast,
JPEG) or through the camera model (linear light, exposure, sensor noise, defocus, symbols tilted
in 3-D). `scene` makes a frame; its parts (background, place_symbol, photograph) also make the
benchmarks' frames. Everything comes from one numpy Generator, so a seed fixes a scene."""
import glob
import os

import cv2
import numpy as np

import symbols

_PHOTOS = None
_PHOTO_NAMES = ("astronaut", "brick", "camera", "cell", "chelsea", "clock_motion", "coffee", "coins", "color",
                "grass", "gravel", "hubble_deep_field", "ihc", "microaneurysms", "moon", "motorcycle_left",
                "motorcycle_right", "page", "retina", "rocket", "text", "phantom", "logo", "horse", "immunohistochemistry",
                "bw_text", "chessboard_GRAY", "checker_bilevel", "block")


def photos():
	"""Gray photos of Debian's python3-skimage data folder (plus procedural ones when it is missing)."""
	global _PHOTOS
	if _PHOTOS is None:
		_PHOTOS = []
		try:
			import skimage.data
			folder = os.path.dirname(skimage.data.__file__)
		except ImportError:
			folder = None
		if folder:
			for name in _PHOTO_NAMES:
				for path in glob.glob(os.path.join(folder, name + ".*")):
					img = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
					if img is not None and min(img.shape) >= 64:
						_PHOTOS.append(img)
	return _PHOTOS


def smooth_noise(rng, h, w, cells):
	small = rng.random((max(2, h // cells), max(2, w // cells))).astype(np.float32)
	return cv2.resize(small, (w, h), interpolation=cv2.INTER_CUBIC)


def _photo_background(rng, h, w):
	src = photos()
	img = src[int(rng.integers(len(src)))]
	if rng.random() < 0.5:
		img = cv2.flip(img, int(rng.integers(-1, 2)))
	if rng.random() < 0.3:
		img = cv2.rotate(img, int(rng.integers(0, 3)))
	ih, iw = img.shape
	scale = rng.uniform(0.5, 2.5)
	ch, cw = max(8, min(ih, int(h / scale))), max(8, min(iw, int(w / scale)))
	y, x = int(rng.integers(0, ih - ch + 1)), int(rng.integers(0, iw - cw + 1))
	return cv2.resize(img[y:y + ch, x:x + cw], (w, h), interpolation=cv2.INTER_LINEAR).astype(np.float32) / 255.0


def _procedural_background(rng, h, w):
	kind = int(rng.integers(5))
	if kind == 0:  # smooth gradient
		yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
		a, b = rng.uniform(-1, 1, 2)
		g = a * xx / w + b * yy / h
		img = rng.uniform(0.2, 0.8) + 0.4 * (g - g.mean())
	elif kind == 1:  # multi-scale noise
		img = sum(smooth_noise(rng, h, w, c) * wgt for c, wgt in ((64, 0.6), (16, 0.3), (4, 0.1)))
	elif kind == 2:  # stripes or grids, hard for a code detector
		yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
		ang = rng.uniform(0, np.pi)
		period = rng.uniform(4, 40)
		t = np.sin((xx * np.cos(ang) + yy * np.sin(ang)) * 2 * np.pi / period)
		if rng.random() < 0.5:
			t = t * np.sin((-xx * np.sin(ang) + yy * np.cos(ang)) * 2 * np.pi / period)
		img = 0.5 + 0.4 * (np.sign(t) if rng.random() < 0.5 else t)
	elif kind == 3:  # plain surface with texture grain
		img = np.full((h, w), rng.uniform(0.1, 0.95), np.float32) + rng.normal(0, 0.03, (h, w)).astype(np.float32)
	else:  # wood-like rings
		yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
		cx, cy = rng.uniform(-w, 2 * w), rng.uniform(-h, 2 * h)
		r = np.hypot(xx - cx, yy - cy) + 20 * smooth_noise(rng, h, w, 32)
		img = 0.5 + 0.2 * np.sin(r / rng.uniform(3, 15))
	return np.clip(img, 0, 1).astype(np.float32)


def _draw_text(rng, img, count):
	h, w = img.shape
	fonts = (cv2.FONT_HERSHEY_SIMPLEX, cv2.FONT_HERSHEY_PLAIN, cv2.FONT_HERSHEY_DUPLEX, cv2.FONT_HERSHEY_COMPLEX,
	         cv2.FONT_HERSHEY_TRIPLEX, cv2.FONT_HERSHEY_SCRIPT_SIMPLEX)
	for _ in range(count):
		n = int(rng.integers(3, 30))
		text = "".join(rng.choice(list(symbols.ALPHABET), n))
		scale = rng.uniform(0.3, 2.5) * h / 480
		org = (int(rng.integers(-20, w)), int(rng.integers(0, h + 20)))
		color = float(rng.choice([rng.uniform(0, 0.3), rng.uniform(0.7, 1)]))
		cv2.putText(img, text, org, fonts[int(rng.integers(len(fonts)))], scale, color,
		            max(1, int(rng.integers(1, 4) * h / 480)), cv2.LINE_AA)


def _draw_clutter(rng, img, count):
	h, w = img.shape
	for _ in range(count):
		color = float(rng.random())
		kind = int(rng.integers(5))
		p = (int(rng.integers(0, w)), int(rng.integers(0, h)))
		size = int(rng.uniform(4, 0.4 * min(h, w)))
		if kind == 0:
			cv2.rectangle(img, p, (p[0] + size, p[1] + int(size * rng.uniform(0.3, 3))), color,
			              int(rng.choice([-1, 1, 2, 4])))
		elif kind == 1:
			cv2.circle(img, p, size // 2, color, int(rng.choice([-1, 1, 3])), cv2.LINE_AA)
		elif kind == 2:
			q = (int(rng.integers(0, w)), int(rng.integers(0, h)))
			cv2.line(img, p, q, color, int(rng.integers(1, 6)), cv2.LINE_AA)
		elif kind == 3:  # a small random dot matrix: code-like texture without a code's structure
			n = int(rng.integers(3, 9))
			cells = (rng.random((n, n)) > 0.5).astype(np.float32)
			patch = cv2.resize(cells, (size, size), interpolation=cv2.INTER_NEAREST)
			y0, x0 = p[1], p[0]
			y1, x1 = min(h, y0 + size), min(w, x0 + size)
			if y1 > y0 and x1 > x0:
				img[y0:y1, x0:x1] = patch[:y1 - y0, :x1 - x0] * 0.8 + 0.1
		else:  # bar-like stripes (a fence, a keyboard, a book spine)
			n = int(rng.integers(3, 12))
			for k in range(n):
				x = p[0] + k * int(rng.integers(3, 12))
				cv2.line(img, (x, p[1]), (x, p[1] + size), color, int(rng.integers(1, 4)))


def background(rng, h, w, clutter=True):
	img = _photo_background(rng, h, w) if rng.random() < 0.6 and photos() else _procedural_background(rng, h, w)
	if rng.random() < 0.3:
		img = 0.6 * img + 0.4 * _procedural_background(rng, h, w)
	if clutter and rng.random() < 0.5:
		_draw_text(rng, img, int(rng.integers(1, 8)))
	if clutter and rng.random() < 0.5:
		_draw_clutter(rng, img, int(rng.integers(1, 10)))
	return np.clip(img, 0, 1).astype(np.float32)


def place_symbol(rng, img, sym, outline, center, side, angle=None, persp=None, tilt=None, distance=None):
	"""Composites sym (quiet zone included) onto img with its longer symbol side about `side`
	pixels; returns the symbol's outline in img and the printed region's mask. With tilt (radians)
	the symbol's plane is turned in 3-D and seen from `distance` pixels."""
	h, w = img.shape
	sh, sw = sym.shape
	ol = outline
	sym_w = max(ol[:, 0].max() - ol[:, 0].min(), ol[:, 1].max() - ol[:, 1].min())
	k = side / sym_w
	angle = rng.uniform(0, 2 * np.pi) if angle is None else angle
	persp = rng.uniform(0, 0.25) if persp is None else persp
	src = np.float32([[0, 0], [sw, 0], [sw, sh], [0, sh]])
	c, s = np.cos(angle), np.sin(angle)
	rot = np.float32([[c, -s], [s, c]])
	dst = ((src - [sw / 2, sh / 2]) * k) @ rot.T
	dst += rng.uniform(-persp, persp, dst.shape).astype(np.float32) * side
	if tilt is not None:
		dst = tilt_corners(rng, dst, np.zeros(2), tilt, distance)
	dst += np.float32(center)
	M = cv2.getPerspectiveTransform(src, dst.astype(np.float32))
	# Supersampled warp: thin modules stay sharp before the camera blur.
	ink_dark = rng.uniform(0.0, 0.35)
	paper = rng.uniform(0.55, 1.0)
	if rng.random() < 0.08:  # inverted (light modules on dark)
		ink_dark, paper = paper, ink_dark
	if rng.random() < 0.2:  # low contrast print
		mid = (ink_dark + paper) / 2
		ink_dark, paper = mid + (ink_dark - mid) * 0.5, mid + (paper - mid) * 0.5
	printed = ink_dark + (paper - ink_dark) * sym
	warped = cv2.warpPerspective(printed, M, (w, h), flags=cv2.INTER_AREA if k < 1 else cv2.INTER_LINEAR,
	                             borderMode=cv2.BORDER_CONSTANT, borderValue=0)
	mask = cv2.warpPerspective(np.ones_like(sym), M, (w, h), flags=cv2.INTER_LINEAR,
	                           borderMode=cv2.BORDER_CONSTANT, borderValue=0)
	img[:] = img * (1 - mask) + warped * mask
	pts = cv2.perspectiveTransform(ol.reshape(-1, 1, 2), M).reshape(-1, 2)
	return pts, mask


# The camera degradations the generators share, each with its caller's ranges (the ranges and the
# order of the draws are what the existing sets were made with).
def blur(rng, img, sigmas):
	return cv2.GaussianBlur(img, (0, 0), rng.uniform(*sigmas))


def motion_blur(rng, img, n, weight=1.0):
	"""A line of n pixels at a random angle; weight, the line's value before the kernel is
	normalised, changes its last bits only."""
	kern = np.zeros((n, n), np.float32)
	kern[n // 2, :] = weight
	rot = cv2.getRotationMatrix2D((n / 2 - 0.5, n / 2 - 0.5), rng.uniform(0, 180), 1.0)
	kern = cv2.warpAffine(kern, rot, (n, n))
	return cv2.filter2D(img, -1, kern / max(kern.sum(), 1e-6))


def bright_spot(rng, img, radii, strengths):
	"""A lamp, a window or glare: a Gaussian spot of radius a share of the shorter side."""
	h, w = img.shape
	yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
	cx, cy, r = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(*radii) * min(h, w)
	return img + rng.uniform(*strengths) * np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * r * r))


def add_noise(rng, img, sigmas):
	return img + rng.normal(0, rng.uniform(*sigmas), img.shape).astype(np.float32)


def to_bytes(img):
	return np.clip(img * 255.0, 0, 255).astype(np.uint8)


def jpeg(rng, img, qualities):
	ok, enc = cv2.imencode(".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, int(rng.integers(*qualities))])
	return cv2.imdecode(enc, cv2.IMREAD_GRAYSCALE)


def camera_effects(rng, img):
	h, w = img.shape
	if rng.random() < 0.6:  # uneven light
		light = 0.5 + smooth_noise(rng, h, w, max(8, min(h, w) // 3)) * rng.uniform(0.3, 1.0)
		img = img * light
	if rng.random() < 0.15:  # glare
		img = bright_spot(rng, img, (0.05, 0.4), (0.3, 1.0))
	if rng.random() < 0.25:  # low contrast overall
		m = rng.uniform(0.2, 0.8)
		img = m + (img - m) * rng.uniform(0.4, 0.8)
	u = rng.random()
	if u < 0.35:
		img = blur(rng, img, (0.3, 2.0))
	elif u < 0.45:
		n = int(rng.integers(3, 9))
		img = motion_blur(rng, img, n, 1.0 / n)
	if rng.random() < 0.5:
		img = add_noise(rng, img, (0.005, 0.05))
	img = to_bytes(img)
	if rng.random() < 0.4:
		img = jpeg(rng, img, (20, 90))
	return img


def box_of(pts):
	x0, y0 = pts.min(0)
	x1, y1 = pts.max(0)
	return np.float32([x0, y0, x1, y1])


# The camera model: a scene of reflectances seen by a small sensor, in linear light. Frames of
# dim rooms are where the engine lost most (a code spanning 10 to 40 grey levels under noise),
# and `camera_effects` never goes dark: its low contrast only squeezes around middle grey.
CAMERA_FRAMES = ((720, 1280), (1080, 1920), (480, 640), (960, 1280), (1280, 720))
CAMERA_FRAME_WEIGHTS = (0.35, 0.2, 0.2, 0.15, 0.1)


def camera_frame_shape(rng):
	return CAMERA_FRAMES[int(rng.choice(len(CAMERA_FRAMES), p=CAMERA_FRAME_WEIGHTS))]


def tilt_corners(rng, corners, center, tilt, distance):
	"""Corners (4 x 2, about center) of a plane turned by `tilt` radians about a random in-plane
	axis, seen by a pinhole `distance` pixels away (the scale at the centre is kept)."""
	a = rng.uniform(0, np.pi)
	u = np.array([np.cos(a), np.sin(a), 0.0])
	p = np.concatenate([corners - center, np.zeros((len(corners), 1))], 1)
	c, s = np.cos(tilt), np.sin(tilt)
	rot = c * p + s * np.cross(u, p) + (1 - c) * (p @ u)[:, None] * u  # Rodrigues
	return (center + rot[:, :2] * (distance / (distance + rot[:, 2:3]))).astype(np.float32)


def camera_model(rng, img, pitch=None, gain=None, defocus=None, read_noise=None, motion=None, gamma=None):
	"""img: scene reflectances 0..1 (display-referred); pitch: module size in pixels (None: no
	code). Exposure gain, optics, shot and read noise, black level, gamma, 8 bits (JPEG now and
	then). Unset parameters are drawn; returns uint8."""
	h, w = img.shape
	lin = np.power(np.clip(img, 0, 1), 2.2)
	if rng.random() < 0.3:  # vignetting
		yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
		r2 = ((xx - w / 2) ** 2 + (yy - h / 2) ** 2) / (0.25 * (w * w + h * h))
		lin = lin * (1 - rng.uniform(0.2, 0.6) * r2)
	if rng.random() < 0.15:  # a lamp or window in view
		lin = bright_spot(rng, lin, (0.05, 0.3), (0.2, 2.0))
	# Optics: defocus as a share of the module pitch, motion blur of a hand.
	frac = rng.uniform(0, 0.6) if defocus is None else defocus
	sigma = frac * (pitch if pitch else rng.uniform(1.5, 4.0))
	if sigma > 0.2:
		lin = cv2.GaussianBlur(lin, (0, 0), sigma)
	length = (rng.uniform(2, 8) if rng.random() < 0.2 else 0.0) if motion is None else motion
	if length >= 1.5:
		lin = motion_blur(rng, lin, int(np.ceil(length)) | 1)
	# Sensor: exposure gain (log-uniform), shot noise growing with the signal, read noise.
	g = float(np.exp(rng.uniform(np.log(0.08), np.log(1.2)))) if gain is None else gain
	sig = lin * g
	full_well = float(np.exp(rng.uniform(np.log(400), np.log(6000))))  # electrons at full scale
	rn = rng.uniform(0.001, 0.008) if read_noise is None else read_noise
	noise = rng.standard_normal((h, w)).astype(np.float32)
	sig = sig + noise * np.sqrt(np.maximum(sig, 0) / full_well + rn * rn).astype(np.float32)
	black = rng.uniform(0, 0.04)  # pedestal the processing leaves in
	out = np.clip(sig + black, 0, 1)
	# Many small cameras hand out nearly linear values in the dark: a dim code spans 10 to 40 levels.
	if gamma is None:
		gamma = 1.0 if rng.random() < 0.5 else rng.uniform(1.2, 2.2)
	out = np.clip(np.power(out, 1.0 / gamma) * 255.0 + rng.uniform(0, 1, (h, w)), 0, 255).astype(np.uint8)
	if rng.random() < 0.4:
		out = jpeg(rng, out, (50, 95))
	return out


# Camera scenes: symbols turned in 3-D up to this tilt (60 % of them; the others up to 17
# degrees), seen by a pinhole 1.5 to 5 sides away, and this share of QR codes drawn with modules
# of 1.2 to 3 px.
CAMERA_TILT_MAX = np.radians(55)
CAMERA_SMALL_QR = 0.25


def photograph(rng, img, camera=False, pitch=None):
	"""The scene img (reflectances 0..1) as uint8 frame: through camera_effects, or with camera
	through camera_model (pitch: the module size of its smallest code, None without one)."""
	return camera_model(rng, img, pitch) if camera else camera_effects(rng, img)


def scene(rng, source, h, w, codes, side_range, cls=None, camera=False):
	"""A gray frame h x w with up to `codes` symbols of sides log-uniform in side_range (of class
	cls, else drawn); returns (uint8 image, boxes x0 y0 x1 y1, classes). With camera the symbols
	are tilted in 3-D, small QR codes get fine modules and the frame goes through camera_model."""
	img = background(rng, h, w)
	boxes, classes, pitches = [], [], []
	for _ in range(codes):
		c = source.draw_class(rng) if cls is None else cls
		side = float(np.exp(rng.uniform(np.log(side_range[0]), np.log(side_range[1]))))
		side = min(side, 0.9 * min(h, w) if c != symbols.OTHER else 0.95 * w)
		pose = _camera_pose(rng, c) if camera else None
		placed = _place(rng, source, img, c, side, side_range[0], boxes, pose)
		if placed is not None:
			img, box, pitch = placed
			boxes.append(box)
			classes.append(c)
			pitches.append(pitch)
	frame = photograph(rng, img, camera, min(pitches) if pitches else None)
	return frame, np.array(boxes, np.float32).reshape(-1, 4), np.array(classes, np.int64)


def _camera_pose(rng, cls):
	"""(fine modules?, tilt in radians) of a camera scene's symbol."""
	fine = cls == symbols.QR and rng.random() < CAMERA_SMALL_QR
	tilt = rng.uniform(0, CAMERA_TILT_MAX) if rng.random() < 0.6 else rng.uniform(0, 0.3)
	return fine, tilt


def _place(rng, source, img, cls, side, smallest, boxes, pose):
	"""Draws a symbol of class cls and places it on a copy of img, inside the frame and clear of
	`boxes`; a symbol that does not fit is tried again smaller, 12 times in all. pose: None, or
	a camera scene's (fine, tilt). Returns (new image, box, module pitch) or None."""
	h, w = img.shape
	for attempt in range(12):
		if attempt:
			side = max(smallest * 0.8, side * 0.9)
		center = (rng.uniform(0.1, 0.9) * w, rng.uniform(0.1, 0.9) * h)
		sym, outline, side, modules = _draw_symbol(rng, source, cls, side, pose)
		trial = img.copy()
		if pose is None:
			pts, _ = place_symbol(rng, trial, sym, outline, center, side)
		else:
			pts, _ = place_symbol(rng, trial, sym, outline, center, side, persp=0.0, tilt=pose[1],
			                      distance=rng.uniform(1.5, 5.0) * side)
		box = box_of(pts)
		if _fits(box, w, h, boxes):
			return trial, box, side / max(modules, 1)
	return None


def _draw_symbol(rng, source, cls, side, pose):
	"""(symbol, outline, side, modules across): a fine QR code sets its side from its modules."""
	if pose is not None and pose[0]:
		pitch = rng.uniform(1.2, 3.0)
		sym, outline, modules = source.qr_with_modules(rng, max(21, int(side / pitch)))
		return sym, outline, modules * pitch, modules
	sym, outline = source.symbol(rng, cls, side)
	return sym, outline, side, getattr(source, "last_modules", 30)


def _fits(box, w, h, boxes):
	"""Inside the frame, and clear of the other symbols by a fifth of its size."""
	bw, bh = box[2] - box[0], box[3] - box[1]
	if box[0] < 0 or box[1] < 0 or box[2] > w or box[3] > h:
		return False
	return all(box[2] < b[0] - 0.2 * bw or box[0] > b[2] + 0.2 * bw or box[3] < b[1] - 0.2 * bh
	           or box[1] > b[3] + 0.2 * bh for b in boxes)
