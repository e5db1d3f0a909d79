// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/PlatformLog.h"

#define KX_LOG_TAG "KX_SCAN_CODE_LIB_MSG"

namespace kx {

// The debug gate, decided once at library load from two system properties.
bool DebugLogEnabled();

// The gate's rule on the two property reads, for a given property source.
bool ComputeDebugGate(int (*propertyGet)(const char* name, char* value));

} // namespace kx

// Debug messages evaluate nothing of their arguments while the gate is closed.
#define KX_LOGD(...) \
	do { \
		if (::kx::DebugLogEnabled()) \
			::kx::platform::LogPrint(::kx::platform::LOG_DEBUG, KX_LOG_TAG, __VA_ARGS__); \
	} while (0)
#define KX_LOGI(...) ::kx::platform::LogPrint(::kx::platform::LOG_INFO, KX_LOG_TAG, __VA_ARGS__)
#define KX_LOGE(...) ::kx::platform::LogPrint(::kx::platform::LOG_ERROR, KX_LOG_TAG, __VA_ARGS__)
