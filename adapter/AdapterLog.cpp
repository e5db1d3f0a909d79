// SPDX-License-Identifier: Apache-2.0
#include "AdapterLog.h"

#include <cstdarg>
#include <cstdio>

namespace pmnn {

// Formats the message into a 512-byte buffer, which cuts longer ones at 511 characters, and prints
// it to stderr.
void LogError(const char* format, ...)
{
	char line[512];
	va_list args;
	va_start(args, format);
	vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	fprintf(stderr, "PmNNAdapter: %s\n", line);
}

} // namespace pmnn
