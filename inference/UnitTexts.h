// SPDX-License-Identifier: Apache-2.0
#pragma once

// The messages with which each inference unit loads and runs its network, one table a unit: the
// steps are shared, the texts and their priorities are the unit's own.

#include "platform/PlatformLog.h"

#include <cstdint>

// A message and its priority (debug ones only while the debug gate is open).
struct UnitMessage
{
	kx::platform::LogPriority priority;
	const char* text;
};

void LogUnitMessage(const UnitMessage& message);

// Loading: the messages, and the result of a failed set-up.
struct UnitLoadTexts
{
	UnitMessage loadMessage;
	const char* timingLabel;
	const char* loadFailure; // with the load's result
	const char* setupFailure;
	int32_t setupFailureResult;
};

// One run: feeding the input, the run, fetching an output.
struct UnitRunTexts
{
	UnitMessage noInput; // no input buffer; a null text leaves the check to the copy into it
	const char* timingLabel;
	bool resultBeforeTiming; // the run's result is logged before its time, else after
	UnitMessage runFailure;
	UnitMessage noOutput;
};
