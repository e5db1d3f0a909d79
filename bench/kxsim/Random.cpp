// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/Random.h"

namespace kxsim {

// Steps a 64-bit counter and scrambles it, so the state alone determines all later draws.
uint64_t Random::next()
{
	uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
	z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
	return z ^ (z >> 31);
}

double Random::uniform(double a, double b)
{
	// Dropping 11 bits leaves 53, which a double holds exactly.
	return a + (b - a) * static_cast<double>(next() >> 11) * 0x1.0p-53;
}

int Random::below(int n)
{
	return n > 0 ? static_cast<int>(next() % static_cast<uint64_t>(n)) : 0;
}

uint64_t SubSeed(uint64_t seed, uint64_t part)
{
	Random r(seed ^ (part * 0xD1B54A32D192ED03ull));
	r.next();
	return r.next();
}

} // namespace kxsim
