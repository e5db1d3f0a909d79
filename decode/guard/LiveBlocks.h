// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace ZXing {
inline namespace kxdecode {

// How a block was allocated, so that it is returned the same way.
struct BlockKind
{
	bool array = false;    // operator new[]
	std::size_t align = 0; // the alignment of an aligned operator new; 0 for the default
};

// The blocks one guarded read allocated and has not freed: a set of pointers in storage of its own
// from malloc, since it is filled from inside operator new. Not thread-safe: one per read.
class LiveBlocks
{
public:
	LiveBlocks() = default;
	~LiveBlocks();
	LiveBlocks(const LiveBlocks&) = delete;
	LiveBlocks& operator=(const LiveBlocks&) = delete;

	// False when no room could be made: the block is then not recorded.
	bool insert(void* block, BlockKind kind);
	// False when the block is not recorded.
	bool erase(void* block);
	std::size_t size() const { return count_; }

	// Calls release(block, kind) for every block and forgets them all.
	template <typename F>
	void releaseAll(F&& release)
	{
		for (std::size_t i = 0; i < capacity_; ++i)
			if (slots_[i].block)
				release(slots_[i].block, slots_[i].kind);
		clear();
	}

	void clear();
	// Exchanges the storage (and the blocks) of two records.
	void swap(LiveBlocks& other) noexcept;

private:
	struct Slot
	{
		void* block;
		BlockKind kind;
	};

	std::size_t home(const void* block) const;
	bool grow();

	Slot* slots_ = nullptr;
	std::size_t capacity_ = 0; // a power of two, or 0
	std::size_t count_ = 0;
};

} // namespace kxdecode
} // namespace ZXing
