// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <mutex>

namespace kx {

// A lock with one permit that any thread may give back: a network's set-up period begins in one
// entry point and may end in another, on another thread.
class NetLock
{
public:
	void lock()
	{
		std::unique_lock<std::mutex> guard(mutex);
		released.wait(guard, [this] { return free; });
		free = false;
	}

	bool try_lock()
	{
		std::lock_guard<std::mutex> guard(mutex);
		if (!free)
			return false;
		free = false;
		return true;
	}

	// Gives the permit back; a second release adds nothing.
	void unlock()
	{
		{
			std::lock_guard<std::mutex> guard(mutex);
			free = true;
		}
		released.notify_one();
	}

private:
	std::mutex mutex;
	std::condition_variable released;
	bool free = true;
};

} // namespace kx
