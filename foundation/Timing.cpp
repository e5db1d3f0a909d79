// SPDX-License-Identifier: Apache-2.0
#include "foundation/Timing.h"
#include "foundation/Log.h"

#include <cmath>

namespace kx {

thread_local TimeStamp lastStepTime = {0, 0};
thread_local double lastStepDuration = 0.0;

TimeStamp Now()
{
	TimeStamp t;
	gettimeofday(&t, nullptr);
	return t;
}

double ElapsedMs(const TimeStamp& start, const TimeStamp& end)
{
	// Seconds and microseconds are combined before subtracting, so a step across a second
	// boundary stays positive.
	float us = std::fmaf(static_cast<float>(end.tv_sec - start.tv_sec), 1000000.0f, static_cast<float>(end.tv_usec));
	us -= static_cast<float>(start.tv_usec);
	return static_cast<double>(us * 0.001f);
}

double LogStepTime(const char* label, const TimeStamp& start)
{
	lastStepTime = Now();
	double ms = ElapsedMs(start, lastStepTime);
	KX_LOGD("SYNC_DDK_TIME , %s  : %.2fms", label, ms);
	return ms;
}

} // namespace kx
