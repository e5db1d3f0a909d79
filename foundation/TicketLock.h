// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kx {

// A non-recursive lock taken in the order it was asked for: a caller that loops on it cannot keep
// another waiting (a plain mutex lets the thread that just unlocked take it again at once).
class TicketLock
{
public:
	void lock();
	void unlock();

private:
	std::mutex mutex_;
	std::condition_variable turn_;
	uint64_t next_ = 0;    // the ticket the next caller draws
	uint64_t serving_ = 0; // the ticket that holds the lock
};

} // namespace kx
