// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"
#include "decode/Array.h"
#include "decode/Counted.h"

namespace ZXing {
inline namespace kxdecode {

// One row of bits, one byte per bit, as handed out by getBlackRow.
class KX_EXPORT BitArrayEx : public Counted
{
public:
	explicit BitArrayEx(int size);

	int getSize() const { return size_; }
	bool get(int i) const { return bits_[i] != 0; }
	void set(int i)
	{
		bits_[i] = 1;
		nextsValid_ = false;
	}
	void setBits(const unsigned char* bytes, int count);
	void clear();
	unsigned char* getBitArray() const { return bits_.data(); }
	// The first set / unset position at or after from; size when there is none.
	int getNextSet(int from);
	int getNextUnset(int from);

private:
	void initAllNextSets();

	int size_;
	ArrayRef<unsigned char> bits_;
	ArrayRef<int> nextSets_;
	ArrayRef<int> nextUnsets_;
	bool nextsValid_ = false;
};

} // namespace kxdecode
} // namespace ZXing
