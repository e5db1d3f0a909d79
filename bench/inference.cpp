// SPDX-License-Identifier: Apache-2.0
// Input quantization of the detection network and output dequantization of the classifiers,
// against a plain copy of the same bytes.
#include "inference/Quantize.h"
#include "inference/TensorConvert.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Measures the conversions between float and 8-bit tensors on one buffer size, with memcpy runs as
// the yardstick. Inputs are filled before the loop, and each benchmark reports items per second
// for the same element count, so the figures compare element by element. The output pointer and
// memory are marked as used after each round to keep the work from being removed.
constexpr int64_t kDetectionInput = 640 * 480;

std::vector<float> Pixels()
{
	std::vector<float> v(kDetectionInput);
	// The values cycle from 0.25 to 255.25, so none is a whole number and the conversion has a
	// fraction to deal with.
	for (int64_t i = 0; i < kDetectionInput; ++i)
		v[size_t(i)] = float(i % 256) + 0.25f;
	return v;
}

std::vector<uint8_t> Bytes()
{
	std::vector<uint8_t> v(kDetectionInput);
	// The cast keeps the product modulo 256: element 9 is 279 - 256 = 23. As 31 is odd, each run
	// of 256 elements holds every byte value once.
	for (int64_t i = 0; i < kDetectionInput; ++i)
		v[size_t(i)] = uint8_t(i * 31);
	return v;
}

void QuantizeDetectionInput(benchmark::State& state)
{
	std::vector<float> in = Pixels();
	std::vector<uint8_t> out(in.size());
	for (auto _ : state) {
		Fp32ToUint8Pixels(in.data(), out.data(), kDetectionInput);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kDetectionInput);
}

void QuantizeUnitInput(benchmark::State& state)
{
	std::vector<float> in = Pixels();
	// The scaled values run up to 255.25 / 255, just above 1, so the upper end of the range is
	// exercised as well.
	for (float& v : in)
		v /= 255.0f;
	std::vector<uint8_t> out(in.size());
	for (auto _ : state) {
		Fp32ToUint8Unit(in.data(), out.data(), kDetectionInput);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kDetectionInput);
}

void CopyDetectionInput(benchmark::State& state)
{
	std::vector<float> in = Pixels(), out(in.size());
	for (auto _ : state) {
		// Moves the float side of the conversion, four bytes per item or 1,228,800 bytes a round;
		// CopyBytes moves one byte per item.
		memcpy(out.data(), in.data(), in.size() * sizeof(float));
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kDetectionInput);
}

void IntToFloatBytes(benchmark::State& state)
{
	std::vector<uint8_t> in = Bytes();
	std::vector<float> out(in.size());
	for (auto _ : state) {
		IntToFloat(out.data(), in.data(), -142, 0.29545193910598755f, int32_t(kDetectionInput));
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kDetectionInput);
}

void CopyBytes(benchmark::State& state)
{
	std::vector<uint8_t> in = Bytes(), out(in.size());
	for (auto _ : state) {
		memcpy(out.data(), in.data(), in.size());
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kDetectionInput);
}

} // namespace

BENCHMARK(QuantizeDetectionInput);
BENCHMARK(QuantizeUnitInput);
BENCHMARK(CopyDetectionInput);
BENCHMARK(IntToFloatBytes);
BENCHMARK(CopyBytes);
