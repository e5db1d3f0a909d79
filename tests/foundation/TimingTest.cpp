// SPDX-License-Identifier: Apache-2.0
#include "foundation/Timing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {
kx::TimeStamp At(long s, long us)
{
	kx::TimeStamp t;
	t.tv_sec = s;
	t.tv_usec = us;
	return t;
}

std::string Formatted(double ms)
{
	char buf[64];
	// Two decimals hide the rounding of a single-precision result, so the texts can be compared
	// exactly.
	snprintf(buf, sizeof(buf), "%.2f", ms);
	return buf;
}
} // namespace

TEST(Timing, Formula)
{
	EXPECT_EQ(Formatted(kx::ElapsedMs(At(100, 0), At(101, 500000))), "1500.00");
	// The microseconds fall here, so the seconds must make up for them: 1000 ms - 800 ms = 200 ms.
	EXPECT_EQ(Formatted(kx::ElapsedMs(At(10, 900000), At(11, 100000))), "200.00");
	EXPECT_EQ(Formatted(kx::ElapsedMs(At(5, 250), At(5, 250))), "0.00");
	// Single precision, as reported: the value is a float widened to double.
	double ms = kx::ElapsedMs(At(1700000000, 123456), At(1700000003, 654321));
	EXPECT_EQ(ms, static_cast<double>(static_cast<float>(ms)));
	EXPECT_NEAR(ms, 3530.865, 0.01);
}

TEST(Timing, LastStepTimeIsPerThread)
{
	kx::LogStepTime("main step", kx::Now());
	kx::TimeStamp mine = kx::lastStepTime;
	EXPECT_NE(mine.tv_sec, 0);
	// Starts at -1 so that the zeros below can only come from the new thread's own copy, read
	// after the join.
	kx::TimeStamp other = At(-1, -1);
	std::thread([&] { other = kx::lastStepTime; }).join();
	EXPECT_EQ(other.tv_sec, 0);
	EXPECT_EQ(other.tv_usec, 0);
}
