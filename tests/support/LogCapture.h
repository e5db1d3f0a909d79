// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace kxtest {

struct LogMessage
{
	int priority;
	std::string tag;
	std::string text;
};

// Collects every message the library logs while it lives; restores standard error afterwards.
class LogCapture
{
public:
	LogCapture();
	~LogCapture();
	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;

	std::vector<LogMessage> messages() const;
	bool contains(int priority, const std::string& text) const; // exact text
	bool containsSubstring(const std::string& part) const;
	int count(int priority, const std::string& text) const;
	void clear();

private:
	static void OnMessage(int priority, const char* tag, const char* message, void* user);
	mutable std::mutex lock_;
	std::vector<LogMessage> messages_;
};

} // namespace kxtest
