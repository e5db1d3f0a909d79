// SPDX-License-Identifier: Apache-2.0
// Reports the debug gate of a freshly loaded library and logs one message of each kind.
#include "foundation/Log.h"
#include "foundation/Timing.h"

#include <cstdio>

int main()
{
	printf("gate=%d\n", kx::DebugLogEnabled() ? 1 : 0);
	fflush(stdout);
	KX_LOGD("probe debug");
	KX_LOGI("probe info");
	kx::LogStepTime("probe step", kx::Now());
	return 0;
}
