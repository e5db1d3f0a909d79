# SPDX-License-Identifier: Apache-2.0
"""The model container read by libPmNNAdapter: a short header, then one ONNX graph.

All integers little-endian.
  0   4   magic "KXNN"
  4   4   uint32 format version (1)
  8   4   uint32 header size: bytes before the ONNX graph
  12  32  model name, NUL-padded (at most 31 bytes)
  44  4   uint32 input count (1)
  48  4   uint32 output count (1 to 3)
  52  4   uint32 ONNX graph size; header size + graph size = file size
  56  56  per tensor, inputs first, then outputs in the engine's order:
          32 bytes name (NUL-padded), 4 x int32 dims (N, H, W, C), float32 scale, int32 offset
A byte q of a tensor means the value (q + offset) * scale; the adapter turns input bytes into
values this way and quantizes output values v into q = clamp(round(v / scale) - offset, 0, 255).
"""
import struct

MAGIC = b"KXNN"
VERSION = 1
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


def pack(model_name, inputs, outputs, onnx_bytes):
	if len(inputs) != 1 or not 1 <= len(outputs) <= 3:
		raise ValueError("one input and one to three outputs")
	header_size = FIXED_HEADER + TENSOR_RECORD * (len(inputs) + len(outputs))
	out = bytearray()
	out += MAGIC
	out += struct.pack("<II", VERSION, header_size)
	out += _name(model_name)
	out += struct.pack("<III", len(inputs), len(outputs), len(onnx_bytes))
	for t in list(inputs) + list(outputs):
		out += _name(t.name)
		out += struct.pack("<4ifi", *t.dims, t.scale, t.offset)
	assert len(out) == header_size
	return bytes(out) + bytes(onnx_bytes)


def unpack(data):
	"""Returns (model name, inputs, outputs, onnx bytes); raises ValueError on a malformed file."""
	if len(data) < FIXED_HEADER or data[:4] != MAGIC:
		raise ValueError("not a model container")
	version, header_size = struct.unpack_from("<II", data, 4)
	if version != VERSION:
		raise ValueError("unsupported version %d" % version)
	name = data[12:12 + NAME_BYTES].split(b"\0")[0].decode("utf-8")
	n_in, n_out, onnx_size = struct.unpack_from("<III", data, 44)
	if header_size != FIXED_HEADER + TENSOR_RECORD * (n_in + n_out) or header_size + onnx_size != len(data):
		raise ValueError("inconsistent sizes")
	tensors = []
	for i in range(n_in + n_out):
		at = FIXED_HEADER + i * TENSOR_RECORD
		tname = data[at:at + NAME_BYTES].split(b"\0")[0].decode("utf-8")
		values = struct.unpack_from("<4ifi", data, at + NAME_BYTES)
		tensors.append(Tensor(tname, values[:4], values[4], values[5]))
	return name, tensors[:n_in], tensors[n_in:], data[header_size:]
