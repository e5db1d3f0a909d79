// SPDX-License-Identifier: Apache-2.0
#include "decode/BitArrayEx.h"

#include <algorithm>
#include <cstring>

namespace ZXing {
// Stores a row of bits with two lookup tables that answer searches for the next set or unset bit.
// set, setBits and clear mark the tables stale, and the next search rebuilds both.
inline namespace kxdecode {

BitArrayEx::BitArrayEx(int size) : size_(std::max(size, 0)), bits_(size_), nextSets_(size_), nextUnsets_(size_) {}

void BitArrayEx::setBits(const unsigned char* bytes, int count)
{
	count = std::min(count, size_);
	for (int i = 0; i < count; ++i)
		bits_[i] = bytes[i] ? 1 : 0;
	nextsValid_ = false;
}

void BitArrayEx::clear()
{
	if (size_ > 0)
		memset(bits_.data(), 0, size_);
	nextsValid_ = false;
}

// Runs backwards so that each entry can inherit from its right neighbour. Bits 0 1 1 0 give next
// sets 1 1 2 4, where 4 means none, and next unsets 0 3 3 3.
void BitArrayEx::initAllNextSets()
{
	int nextSet = size_;
	int nextUnset = size_;
	for (int i = size_ - 1; i >= 0; --i) {
		if (bits_[i])
			nextSet = i;
		else
			nextUnset = i;
		nextSets_[i] = nextSet;
		nextUnsets_[i] = nextUnset;
	}
	nextsValid_ = true;
}

int BitArrayEx::getNextSet(int from)
{
	if (from >= size_)
		return size_;
	if (!nextsValid_)
		initAllNextSets();
	return nextSets_[std::max(from, 0)];
}

int BitArrayEx::getNextUnset(int from)
{
	if (from >= size_)
		return size_;
	if (!nextsValid_)
		initAllNextSets();
	return nextUnsets_[std::max(from, 0)];
}

} // namespace kxdecode
} // namespace ZXing
