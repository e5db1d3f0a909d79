// SPDX-License-Identifier: Apache-2.0
#include "support/LogCapture.h"

#include "KXHostPlatform.h"

namespace kxtest {

LogCapture::LogCapture()
{
	// The library gets this object's address, so it must not move while registered.
	KXLogSetCallback(&LogCapture::OnMessage, this);
}

LogCapture::~LogCapture()
{
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
}

void LogCapture::OnMessage(int priority, const char* tag, const char* message, void* user)
{
	auto* self = static_cast<LogCapture*>(user);
	std::lock_guard<std::mutex> guard(self->lock_);
	// Tag and text are copied into strings, so the entry does not depend on the caller's buffers.
	self->messages_.push_back({priority, tag, message});
}

std::vector<LogMessage> LogCapture::messages() const
{
	std::lock_guard<std::mutex> guard(lock_);
	// The copy is made before the guard unlocks, so callers can walk it while new messages arrive.
	return messages_;
}

bool LogCapture::contains(int priority, const std::string& text) const
{
	// Takes no lock here because count does; locking this non-recursive mutex twice would
	// deadlock.
	return count(priority, text) > 0;
}

bool LogCapture::containsSubstring(const std::string& part) const
{
	std::lock_guard<std::mutex> guard(lock_);
	for (const auto& m : messages_)
		if (m.text.find(part) != std::string::npos)
			return true;
	return false;
}

int LogCapture::count(int priority, const std::string& text) const
{
	std::lock_guard<std::mutex> guard(lock_);
	int n = 0;
	for (const auto& m : messages_)
		n += m.priority == priority && m.text == text;
	return n;
}

void LogCapture::clear()
{
	std::lock_guard<std::mutex> guard(lock_);
	messages_.clear();
}

} // namespace kxtest
