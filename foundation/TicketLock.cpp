// SPDX-License-Identifier: Apache-2.0
#include "foundation/TicketLock.h"

namespace kx {

void TicketLock::lock()
{
	std::unique_lock<std::mutex> guard(mutex_);
	const uint64_t ticket = next_++;
	turn_.wait(guard, [&] { return serving_ == ticket; });
}

void TicketLock::unlock()
{
	{
		std::lock_guard<std::mutex> guard(mutex_);
		++serving_;
	}
	// Every waiter checks its own ticket; the one whose turn it is goes on.
	turn_.notify_all();
}

} // namespace kx
