// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

namespace pmnn {

enum class Layout { kNhwc, kNchw };

// Where a backend holds one of the network's inputs or outputs: values of shape (N, C, H, W)
// stored in layout order. The model's bytes are converted to and from these in one place
// (LoadedModel, with Quantization.h), never by a backend.
struct IoBuffer
{
	float* data = nullptr;
	Layout layout = Layout::kNhwc;
	int n = 0, c = 0, h = 0, w = 0;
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
