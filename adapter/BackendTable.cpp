// SPDX-License-Identifier: Apache-2.0
#include "BackendTable.h"

#include <iterator>

namespace pmnn {

namespace {

// In the order the refusal of an unknown name lists them.
const BackendEntry* const kBackends[] = {&kXnnpackBackend, &kOnednnBackend, &kOpenCvBackend};

// oneDNN's JIT kernels (AVX-512 here) run our networks fastest on x86-64; on 64-bit Arm oneDNN 2.6
// has JIT convolutions only for SVE, while XNNPACK's NEON kernels are made for phone cores
// (docs/benchmarks.md, "The adapter's backends").
#if defined(__x86_64__)
const BackendEntry* const kPreferred[] = {&kOnednnBackend, &kXnnpackBackend, &kOpenCvBackend};
#else
const BackendEntry* const kPreferred[] = {&kXnnpackBackend, &kOpenCvBackend};
#endif

// Networks a backend runs slower in 8 bits than in float (bench_adapter, one thread): XNNPACK's
// super-resolution, whose transposed convolution runs in float between conversions.
struct FloatOnly
{
	BackendKind kind;
	const char* model;
};
const FloatOnly kFloatOnly[] = {{BackendKind::kXnnpack, "superResolution"}};

} // namespace

bool FasterInEightBits(const BackendEntry& backend, const std::string& model)
{
	for (const FloatOnly& f : kFloatOnly)
		if (f.kind == backend.kind && model == f.model)
			return false;
	return true;
}

const BackendEntry* FindBackend(const std::string& name)
{
	for (const BackendEntry* entry : kBackends)
		if (name == entry->name)
			return entry;
	return nullptr;
}

const BackendEntry& DefaultBackend()
{
	for (const BackendEntry* entry : kPreferred)
		if (entry->available())
			return *entry;
	return *kPreferred[std::size(kPreferred) - 1];
}

std::string AvailableBackendNames()
{
	std::string names;
	for (const BackendEntry* entry : kBackends)
		if (entry->available())
			names += (names.empty() ? "" : ", ") + std::string(entry->name);
	return names;
}

} // namespace pmnn
