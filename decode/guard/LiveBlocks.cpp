// SPDX-License-Identifier: Apache-2.0
#include "decode/guard/LiveBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ZXing {
inline namespace kxdecode {

namespace {

constexpr std::size_t kFirstCapacity = 256;

} // namespace

LiveBlocks::~LiveBlocks()
{
	std::free(slots_);
	slots_ = nullptr; // a thread's kept storage may be asked for again while the thread ends
	capacity_ = count_ = 0;
}

std::size_t LiveBlocks::home(const void* block) const
{
	// Blocks are at least 8-byte aligned: the low bits carry nothing.
	const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block)) >> 3;
	return static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ull >> 16) & (capacity_ - 1);
}

bool LiveBlocks::grow()
{
	const std::size_t capacity = capacity_ ? 2 * capacity_ : kFirstCapacity;
	auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
	if (!slots)
		return false;
	Slot* old = slots_;
	const std::size_t oldCapacity = capacity_;
	slots_ = slots;
	capacity_ = capacity;
	count_ = 0;
	for (std::size_t i = 0; i < oldCapacity; ++i)
		if (old[i].block)
			insert(old[i].block, old[i].kind);
	std::free(old);
	return true;
}

bool LiveBlocks::insert(void* block, BlockKind kind)
{
	if (!block)
		return true;
	if (2 * (count_ + 1) > capacity_ && !grow())
		return false;
	std::size_t i = home(block);
	while (slots_[i].block && slots_[i].block != block)
		i = (i + 1) & (capacity_ - 1);
	if (!slots_[i].block)
		++count_;
	slots_[i] = {block, kind};
	return true;
}

bool LiveBlocks::erase(void* block)
{
	if (!block || count_ == 0)
		return false;
	std::size_t i = home(block);
	while (slots_[i].block != block) {
		if (!slots_[i].block)
			return false;
		i = (i + 1) & (capacity_ - 1);
	}
	// Backward shift: move up every later entry of the run that may sit in the freed slot.
	for (std::size_t j = (i + 1) & (capacity_ - 1); slots_[j].block; j = (j + 1) & (capacity_ - 1)) {
		const std::size_t want = home(slots_[j].block);
		const bool between = i <= j ? (i < want && want <= j) : (i < want || want <= j);
		if (!between) {
			slots_[i] = slots_[j];
			i = j;
		}
	}
	slots_[i].block = nullptr;
	--count_;
	return true;
}

void LiveBlocks::swap(LiveBlocks& other) noexcept
{
	std::swap(slots_, other.slots_);
	std::swap(capacity_, other.capacity_);
	std::swap(count_, other.count_);
}

void LiveBlocks::clear()
{
	if (count_ > 0)
		std::memset(static_cast<void*>(slots_), 0, capacity_ * sizeof(Slot));
	count_ = 0;
}

} // namespace kxdecode
} // namespace ZXing
