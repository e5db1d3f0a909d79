// SPDX-License-Identifier: Apache-2.0
#pragma once

// A small random source whose draws are the same on every platform and standard library
// (splitmix64), so that a scene's seed fixes its frames.

#include <cstdint>

namespace kxsim {

class Random
{
public:
	explicit Random(uint64_t seed) : state_(seed) {}
	uint64_t next();
	// Uniform in [a, b).
	double uniform(double a, double b);
	// Uniform in [0, n).
	int below(int n);

private:
	uint64_t state_;
};

// A seed for a named part of a scene (the surface, a frame's noise, ...), independent of the others.
uint64_t SubSeed(uint64_t seed, uint64_t part);

} // namespace kxsim
