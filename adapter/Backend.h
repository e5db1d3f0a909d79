// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pmnn {

enum class Layout
{
	kNhwc,
	kNchw
};

// float, or 8-bit integers q (unsigned 0..255 or signed -128..127) that stand for
// (q - zeroPoint) * scale.
enum class Element
{
	kFloat,
	kUint8,
	kInt8
};

// Where a backend holds one of the network's inputs or outputs: values of shape (N, C, H, W)
// stored in layout order (8-bit values only in (N, H, W, C)). The model's bytes are converted to
// and from these in one place (LoadedModel, with Quantization.h), never by a backend.
struct IoBuffer
{
	void* data = nullptr;
	Layout layout = Layout::kNhwc;
	int n = 0, c = 0, h = 0, w = 0;
	Element element = Element::kFloat;
	float scale = 1.0f;    // 8-bit elements only
	int32_t zeroPoint = 0; // in the elements' own range
};

// What runs a loaded network.
class Backend
{
public:
	virtual ~Backend() = default;
	// Valid from creation on: where the input's values go before run().
	virtual IoBuffer input() = 0;
	virtual bool run(std::string& error) = 0;
	// Output k's values, valid after a run (backends that run once at load: also before).
	virtual IoBuffer output(size_t k) = 0;
};

} // namespace pmnn
