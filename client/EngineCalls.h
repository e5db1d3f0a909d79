// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engine as a language binding opens and calls it: Init with what it prints kept off the
// host's standard output and error, and the engine's log watched, so that a failed call can say
// why in an exception. The log callback is the process's (KXLogSetCallback): the engine's other
// messages are dropped.

#include "KXScanCode.h"

#include <string>

namespace kxtools {

struct OpenedEngine
{
	int32_t result = -1;
	KXScanCodeHandle handle = nullptr; // owed a DeInit, whatever the result
	std::string failure;               // why Init failed (DescribeInitFailure); empty when it did not
};

// Init. Every engine a process opens is the same one: the handle is the same, and the models go
// with the last DeInit.
OpenedEngine OpenEngine();

// What the engine logged in this thread while the watch lived.
class CallWatch
{
public:
	CallWatch();
	~CallWatch();
	CallWatch(const CallWatch&) = delete;
	CallWatch& operator=(const CallWatch&) = delete;

	const std::string& firstError() const;
	const std::string& lastError() const;
	// Whether a scan entry point ran to its end ("NAME() leave"): a scan that returned -1 without
	// it was refused (bad arguments or handle, an exception) rather than finding no code.
	bool completed() const;
};

} // namespace kxtools
