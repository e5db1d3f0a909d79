// SPDX-License-Identifier: Apache-2.0
#include "client/EngineCalls.h"

#include "client/InitFailure.h"
#include "client/StdoutDiverted.h"

#include "KXHostPlatform.h"

#include <cstring>
#include <mutex>

namespace kxtools {

namespace {

// Opens the engine with its printed output captured, and records per thread what it logs while a
// CallWatch lives. One callback, registered once for the process, writes to the record of the
// thread it runs in. OpenEngine combines the captured text with the first logged error to describe
// a failed Init.
constexpr int kErrorPriority = 6;

// The engine logs in the calling thread, under its lock: each thread watches its own calls.
struct ThreadLog
{
	// Depth of nested watches; at zero, messages are dropped.
	int watches = 0;
	std::string firstError, lastError;
	bool completed = false;
};

thread_local ThreadLog t_log;

bool EndsWith(const char* text, const char* tail)
{
	const size_t n = std::strlen(text), m = std::strlen(tail);
	// The length test comes first, so the pointer never moves before the start of text.
	return n >= m && std::strcmp(text + n - m, tail) == 0;
}

void OnMessage(int priority, const char*, const char* message, void*)
{
	ThreadLog& log = t_log;
	if (log.watches == 0 || !message)
		return;
	if (priority >= kErrorPriority) {
		if (log.firstError.empty())
			log.firstError = message;
		log.lastError = message;
	} else if (EndsWith(message, "() leave")) {
		log.completed = true;
	}
}

void WatchTheLog()
{
	static std::once_flag once;
	std::call_once(once, [] { KXLogSetCallback(OnMessage, nullptr); });
}

} // namespace

CallWatch::CallWatch()
{
	WatchTheLog();
	// Only the outermost watch clears the record; the 1 restores the count that the assignment
	// overwrites. A nested watch shares the outer one's errors.
	if (t_log.watches++ == 0)
		t_log = ThreadLog{1, {}, {}, false};
}

CallWatch::~CallWatch()
{
	--t_log.watches;
}

const std::string& CallWatch::firstError() const
{
	return t_log.firstError;
}

const std::string& CallWatch::lastError() const
{
	return t_log.lastError;
}

bool CallWatch::completed() const
{
	return t_log.completed;
}

OpenedEngine OpenEngine()
{
	OpenedEngine opened;
	CallWatch watch;
	std::string printed;
	{
		StdoutDiverted out(StdoutDiverted::ToCapture), err(StdoutDiverted::ToCapture, STDERR_FILENO);
		opened.result = Init(&opened.handle);
		printed = err.finish();
		// Standard output's text goes ahead of standard error's.
		printed = out.finish() + printed;
	}
	if (opened.result != 0)
		opened.failure = DescribeInitFailure(opened.result, printed, watch.firstError());
	return opened;
}

} // namespace kxtools
