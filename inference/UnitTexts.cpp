// SPDX-License-Identifier: Apache-2.0
#include "inference/UnitTexts.h"

#include "foundation/Log.h"

// Sends a unit's message to the system log, passing the text as an argument so percent signs print
// literally.
void LogUnitMessage(const UnitMessage& message)
{
	if (message.priority == kx::platform::LOG_DEBUG && !kx::DebugLogEnabled())
		return;
	kx::platform::LogPrint(message.priority, KX_LOG_TAG, "%s", message.text);
}
