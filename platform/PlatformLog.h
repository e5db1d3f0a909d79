// SPDX-License-Identifier: Apache-2.0
#pragma once

// The system log call: priority, tag, printf-style message.
namespace kx::platform {

enum LogPriority
{
	LOG_DEBUG = 3,
	LOG_INFO = 4,
	LOG_ERROR = 6
};

int LogPrint(int priority, const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

} // namespace kx::platform
