# SPDX-License-Identifier: Apache-2.0
"""A model container run through the CPU adapter (libPmNNAdapter.so) from Python, with the
records the engine passes (inference/NNAdapter.h), so that figures of a file are those of the
backend the engine would use: oneDNN or XNNPACK in float, or in 8 bits for a version-2 file.

  model = AdapterModel(path, lib="build/KXScanCode/vendor/lib64/libPmNNAdapter.so", backend="onednn")
  outs = model(q)   # q: input bytes (H, W); each output as bytes (H, W, C)"""
import ctypes
import os

import numpy as np

import kxnn

HERE = os.path.dirname(os.path.abspath(__file__))
# KX_ADAPTER_LIB names another build's adapter (the test suite gives its own; empty: none).
DEFAULT_LIB = os.environ.get("KX_ADAPTER_LIB", os.path.join(HERE, "..", "build", "KXScanCode", "vendor", "lib64",
                                                            "libPmNNAdapter.so"))
LOAD_TAG = 0x43414645


class TensorRecord(ctypes.Structure):
	_fields_ = [("dims", ctypes.c_int32 * 4), ("attr16", ctypes.c_int32), ("attr20", ctypes.c_int32),
	            ("attr24", ctypes.c_int32), ("unset28", ctypes.c_uint8 * 4), ("name", ctypes.c_char_p),
	            ("index", ctypes.c_int32), ("reserved44", ctypes.c_uint8 * 20)]


class LoadRecord(ctypes.Structure):
	_fields_ = [("modelName", ctypes.c_char_p), ("modelData", ctypes.c_void_p), ("modelSize", ctypes.c_int32),
	            ("unset20", ctypes.c_uint8 * 4), ("tag", ctypes.c_int32), ("attr28", ctypes.c_int32),
	            ("attr32", ctypes.c_int32), ("attr36", ctypes.c_int16), ("unset38", ctypes.c_uint8 * 2),
	            ("reserved40", ctypes.c_uint64 * 2), ("inputCount", ctypes.c_int32), ("outputCount", ctypes.c_int32),
	            ("inputs", ctypes.POINTER(ctypes.POINTER(TensorRecord))),
	            ("outputs", ctypes.POINTER(ctypes.POINTER(TensorRecord))), ("reserved80", ctypes.c_uint8 * 48)]


class ManagerRecord(ctypes.Structure):
	_fields_ = [("reserved0", ctypes.c_uint8 * 32), ("attr32", ctypes.c_int32), ("reserved36", ctypes.c_int32),
	            ("attr40", ctypes.c_int32), ("reserved44", ctypes.c_uint8 * 20)]


_libs = {}


def _open(lib):
	if lib not in _libs:
		a = ctypes.CDLL(lib)
		a.NNModelManagerCreateWithConfig.restype = ctypes.c_void_p
		a.NNModelManagerCreateWithConfig.argtypes = [ctypes.POINTER(ManagerRecord)]
		a.NNModelLoadFromBuffer.argtypes = [ctypes.c_void_p, ctypes.POINTER(LoadRecord), ctypes.c_int]
		a.NNTensorBufferCreateWithConfig.restype = ctypes.c_void_p
		a.NNTensorBufferCreateWithConfig.argtypes = [ctypes.c_void_p, ctypes.POINTER(TensorRecord)]
		a.NNTensorBufferGetData.restype = ctypes.c_void_p
		a.NNTensorBufferGetData.argtypes = [ctypes.c_void_p]
		a.NNModelRun.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p), ctypes.c_int,
		                         ctypes.POINTER(ctypes.c_void_p), ctypes.c_int, ctypes.c_int]
		for f in ("NNTensorBufferDestroy", "NNModelUnload", "NNModelManagerDestroy"):
			getattr(a, f).argtypes = [ctypes.c_void_p]
		_libs[lib] = a
	return _libs[lib]


def _record(t, index, create):
	r = TensorRecord()
	n, h, w, c = t.dims
	r.dims[:] = (n, c, w, h) if create else (n, h, w, c)  # the engine's two orders
	r.attr20, r.attr24, r.name, r.index = 4, 1, t.name.encode(), index
	return r


class AdapterModel:
	"""One container loaded by the adapter on one backend (KX_ADAPTER_BACKEND; one thread)."""

	def __init__(self, path, lib=DEFAULT_LIB, backend="onednn", threads=1):
		with open(path, "rb") as f:
			self.data = f.read()
		self.name, self.inputs, self.outputs, _ = kxnn.unpack(self.data)
		self.a = _open(os.path.abspath(lib))
		os.environ["KX_ADAPTER_BACKEND"], os.environ["KX_ADAPTER_THREADS"] = backend, str(threads)
		self.manager = self.a.NNModelManagerCreateWithConfig(ctypes.byref(self._manager_record()))
		if not self.manager:
			raise RuntimeError("the adapter offers no backend %s" % backend)
		ins = [_record(t, i, False) for i, t in enumerate(self.inputs)]
		outs = [_record(t, i, False) for i, t in enumerate(self.outputs)]
		in_ptrs = (ctypes.POINTER(TensorRecord) * len(ins))(*[ctypes.pointer(r) for r in ins])
		out_ptrs = (ctypes.POINTER(TensorRecord) * len(outs))(*[ctypes.pointer(r) for r in outs])
		buf = ctypes.create_string_buffer(self.data, len(self.data))
		load = LoadRecord(modelName=self.name.encode(), modelData=ctypes.cast(buf, ctypes.c_void_p),
		                  modelSize=len(self.data), tag=LOAD_TAG, attr28=1, attr32=2, inputCount=len(ins),
		                  outputCount=len(outs), inputs=in_ptrs, outputs=out_ptrs)
		if self.a.NNModelLoadFromBuffer(self.manager, ctypes.byref(load), 1) != 0:
			raise RuntimeError("the adapter refuses %s on %s" % (path, backend))
		self.tensors_in = [self._tensor(t, i) for i, t in enumerate(self.inputs)]
		self.tensors_out = [self._tensor(t, i) for i, t in enumerate(self.outputs)]

	@staticmethod
	def _manager_record():
		m = ManagerRecord()
		m.attr32, m.attr40 = 1, 1
		return m

	def _tensor(self, t, index):
		r = _record(t, index, True)
		h = self.a.NNTensorBufferCreateWithConfig(self.manager, ctypes.byref(r))
		if not h:
			raise RuntimeError("no tensor %s" % t.name)
		return h, int(np.prod(t.dims)), t

	def __call__(self, q):
		"""q: the input's bytes; returns each output's bytes as (H, W, C)."""
		h, n, _ = self.tensors_in[0]
		ctypes.memmove(self.a.NNTensorBufferGetData(h), np.ascontiguousarray(q, np.uint8).ctypes.data, n)
		ins = (ctypes.c_void_p * 1)(h)
		outs = (ctypes.c_void_p * len(self.tensors_out))(*[t[0] for t in self.tensors_out])
		if self.a.NNModelRun(self.manager, self.name.encode(), ins, 1, outs, len(self.tensors_out), 1000) != 0:
			raise RuntimeError("the run of %s failed" % self.name)
		out = []
		for handle, count, t in self.tensors_out:
			raw = ctypes.string_at(self.a.NNTensorBufferGetData(handle), count)
			out.append(np.frombuffer(raw, np.uint8).reshape(t.dims[1], t.dims[2], t.dims[3]).copy())
		return out

	def close(self):
		if self.manager:
			for h, _, _ in self.tensors_in + self.tensors_out:
				self.a.NNTensorBufferDestroy(h)
			self.a.NNModelUnload(self.manager)
			self.a.NNModelManagerDestroy(self.manager)
			self.manager = None

	def __del__(self):
		self.close()
