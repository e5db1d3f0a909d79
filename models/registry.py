# SPDX-License-Identifier: Apache-2.0
"""Names, files, layer names, shapes and quantization of the four models, as the engine expects them."""
from kxnn import Tensor

IN_SCALE = 1.0 / 255.0  # every network sees its input as 0..1

DETECT_HEADS = (  # name, grid rows, grid columns, stride, offset, scale
	("outputs", 60, 80, 8, -180, 0.0786416232585907),
	("_233", 30, 40, 16, -196, 0.09875011444091797),
	("_247", 15, 20, 32, -179, 0.08466082811355591),
)
CODE_CLASS_Q = (-142, 0.29545193910598755)
GRAPH_CLASS_Q = (-140, 0.16856029629707336)
SR_Q = (0, 0.003909265156835318)

MODELS = {
	"detect": dict(
		name="codeDetect", file="codeDetect_quantized.bin", shape=(1, 1, 480, 640),
		inputs=[Tensor("inputs", (1, 480, 640, 1), IN_SCALE, 0)],
		outputs=[Tensor(n, (1, r, c, 6), s, o) for n, r, c, _, o, s in DETECT_HEADS]),
	"resolution": dict(
		name="superResolution", file="codeResolution_quantized.bin", shape=(1, 1, 96, 96),
		inputs=[Tensor("input_1", (1, 96, 96, 1), IN_SCALE, 0)],
		outputs=[Tensor("_29", (1, 192, 192, 1), SR_Q[1], SR_Q[0])]),
	"codeclass": dict(
		name="codeClassity", file="regionClassify_quantized.bin", shape=(1, 1, 96, 96),
		inputs=[Tensor("inputs", (1, 96, 96, 1), IN_SCALE, 0)],
		outputs=[Tensor("outputs", (1, 1, 1, 6), CODE_CLASS_Q[1], CODE_CLASS_Q[0])]),
	"graphclass": dict(
		name="graphClassity", file="graphClassify_quantized.bin", shape=(1, 1, 224, 224),
		inputs=[Tensor("inputs", (1, 224, 224, 1), IN_SCALE, 0)],
		outputs=[Tensor("outputs", (1, 1, 1, 2), GRAPH_CLASS_Q[1], GRAPH_CLASS_Q[0])]),
}


def value_range(tensor):
	"""The values the engine's fixed dequantization can express for this output."""
	return (0 + tensor.offset) * tensor.scale, (255 + tensor.offset) * tensor.scale
