// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/time.h>

namespace kx {

using TimeStamp = struct timeval;

TimeStamp Now();

// The step duration in milliseconds, computed in single precision as the log reports it.
double ElapsedMs(const TimeStamp& start, const TimeStamp& end);

// End time of the calling thread's most recent timed step.
extern thread_local TimeStamp lastStepTime;

// Most recent duration stored by the orchestration, in milliseconds.
extern thread_local double lastStepDuration;

// Ends a step that began at start: records the end time in lastStepTime, writes
// "SYNC_DDK_TIME , <label>  : <ms>ms" when the debug gate is open, and returns the duration.
double LogStepTime(const char* label, const TimeStamp& start);

} // namespace kx
