# SPDX-License-Identifier: Apache-2.0
"""The model container read by libPmNNAdapter: a short header, then one ONNX graph, and in
version 2 a quantization section after the graph.

All integers little-endian.
  0   4   magic "KXNN"
  4   4   uint32 format version (1: the graph alone; 2: the graph and its quantization)
  8   4   uint32 header size: bytes before the ONNX graph
  12  32  model name, NUL-padded (at most 31 bytes)
  44  4   uint32 input count (1)
  48  4   uint32 output count (1 to 3)
  52  4   uint32 ONNX graph size; header size + graph size = file size
  56  56  per tensor, inputs first, then outputs in the engine's order:
          32 bytes name (NUL-padded), 4 x int32 dims (N, H, W, C), float32 scale, int32 offset
A byte q of a tensor means the value (q + offset) * scale; the adapter turns input bytes into
values this way and quantizes output values v into q = clamp(round(v / scale) - offset, 0, 255).

The quantization section (version 2), from the end of the graph to the end of the file:
  "KXQ8", uint32 entry count, then per entry: uint8 kind (1 a value, 2 weights), uint8 name
  length (1 to 255), the name (an ONNX value or initializer); a value: float32 scale, int32 zero
  point (0 to 255), a byte q standing for (q - zero point) * scale; weights: uint32 channel count,
  one float32 scale per output channel, a weight w running as clamp(round(w / scale), -127, 127).
"""
import struct

MAGIC = b"KXNN"
VERSION = 1
QUANTIZED_VERSION = 2
SECTION_MAGIC = b"KXQ8"
VALUE_ENTRY, WEIGHTS_ENTRY = 1, 2
FIXED_HEADER = 56
TENSOR_RECORD = 56
NAME_BYTES = 32


class Tensor:
	def __init__(self, name, dims_nhwc, scale, offset):
		self.name = name
		self.dims = tuple(int(d) for d in dims_nhwc)
		self.scale = float(scale)
		self.offset = int(offset)

	def __repr__(self):
		return "Tensor(%r, %r, %r, %r)" % (self.name, self.dims, self.scale, self.offset)


def _name(text):
	raw = text.encode("utf-8")
	if len(raw) >= NAME_BYTES:
		raise ValueError("name too long: %s" % text)
	return raw + b"\0" * (NAME_BYTES - len(raw))


class Quantization:
	"""A quantization section: values {ONNX value name: (scale, zero point)} and weights
	{initializer name: [scale per output channel]}."""

	def __init__(self, values=None, weights=None):
		self.values = dict(values or {})
		self.weights = dict(weights or {})

	def __eq__(self, other):
		return self.values == other.values and self.weights == other.weights

	def pack(self):
		out = bytearray(SECTION_MAGIC + struct.pack("<I", len(self.values) + len(self.weights)))
		for kind, table in ((VALUE_ENTRY, self.values), (WEIGHTS_ENTRY, self.weights)):
			for name, entry in table.items():
				raw = name.encode("utf-8")
				if not 1 <= len(raw) <= 255:
					raise ValueError("name of 1 to 255 bytes expected: %r" % name)
				out += struct.pack("<BB", kind, len(raw)) + raw
				if kind == VALUE_ENTRY:
					scale, zero_point = entry
					out += struct.pack("<fi", scale, int(zero_point))
				else:
					out += struct.pack("<I%df" % len(entry), len(entry), *entry)
		return bytes(out)

	@staticmethod
	def unpack(data):
		if data[:4] != SECTION_MAGIC:
			raise ValueError("not a quantization section")
		(count,), at, q = struct.unpack_from("<I", data, 4), 8, Quantization()
		for _ in range(count):
			kind, length = struct.unpack_from("<BB", data, at)
			name = data[at + 2:at + 2 + length].decode("utf-8")
			at += 2 + length
			if kind == VALUE_ENTRY:
				scale, zero_point = struct.unpack_from("<fi", data, at)
				q.values[name] = (scale, zero_point)
				at += 8
			else:
				(channels,) = struct.unpack_from("<I", data, at)
				q.weights[name] = list(struct.unpack_from("<%df" % channels, data, at + 4))
				at += 4 + 4 * channels
		if at != len(data):
			raise ValueError("bytes after the last entry")
		return q


def pack(model_name, inputs, outputs, onnx_bytes, quantization=None):
	"""Version 1, or with a Quantization version 2."""
	if len(inputs) != 1 or not 1 <= len(outputs) <= 3:
		raise ValueError("one input and one to three outputs")
	header_size = FIXED_HEADER + TENSOR_RECORD * (len(inputs) + len(outputs))
	out = bytearray()
	out += MAGIC
	out += struct.pack("<II", VERSION if quantization is None else QUANTIZED_VERSION, header_size)
	out += _name(model_name)
	out += struct.pack("<III", len(inputs), len(outputs), len(onnx_bytes))
	for t in list(inputs) + list(outputs):
		out += _name(t.name)
		out += struct.pack("<4ifi", *t.dims, t.scale, t.offset)
	assert len(out) == header_size
	return bytes(out) + bytes(onnx_bytes) + (quantization.pack() if quantization is not None else b"")


def unpack(data):
	"""Returns (model name, inputs, outputs, onnx bytes); raises ValueError on a malformed file."""
	return unpack_all(data)[:4]


def unpack_all(data):
	"""Returns (model name, inputs, outputs, onnx bytes, Quantization or None)."""
	if len(data) < FIXED_HEADER or data[:4] != MAGIC:
		raise ValueError("not a model container")
	version, header_size = struct.unpack_from("<II", data, 4)
	if version not in (VERSION, QUANTIZED_VERSION):
		raise ValueError("unsupported version %d" % version)
	name = data[12:12 + NAME_BYTES].split(b"\0")[0].decode("utf-8")
	n_in, n_out, onnx_size = struct.unpack_from("<III", data, 44)
	end = header_size + onnx_size
	if header_size != FIXED_HEADER + TENSOR_RECORD * (n_in + n_out) or end > len(data) or \
			(version == VERSION and end != len(data)):
		raise ValueError("inconsistent sizes")
	tensors = []
	for i in range(n_in + n_out):
		at = FIXED_HEADER + i * TENSOR_RECORD
		tname = data[at:at + NAME_BYTES].split(b"\0")[0].decode("utf-8")
		values = struct.unpack_from("<4ifi", data, at + NAME_BYTES)
		tensors.append(Tensor(tname, values[:4], values[4], values[5]))
	quantization = Quantization.unpack(data[end:]) if version == QUANTIZED_VERSION else None
	return name, tensors[:n_in], tensors[n_in:], data[header_size:end], quantization
