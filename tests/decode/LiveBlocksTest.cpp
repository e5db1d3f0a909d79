// SPDX-License-Identifier: Apache-2.0
#include "decode/guard/LiveBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

using namespace ZXing;

namespace {

// Makes a distinct, 16-byte aligned address from a number. It serves only as a key and must not be
// dereferenced; 0 would give null.
void* Block(std::uintptr_t i)
{
	return reinterpret_cast<void*>(i * 16);
}

// Random inserts and erases, with runs of neighbours that share probe sequences, held against a map.
TEST(LiveBlocks, KeepsExactlyTheLiveBlocks)
{
	LiveBlocks blocks;
	std::map<void*, BlockKind> live;
	// The fixed seed repeats the same sequence on each run.
	std::mt19937 rng(5);
	for (int step = 0; step < 200000; ++step) {
		void* b = Block(1 + rng() % 3000);
		if (rng() % 3) {
			// A block already present may be inserted again; the newer kind must replace the
			// older, as it does in the map.
			const BlockKind kind{rng() % 2 == 0, rng() % 4 == 0 ? 64u : 0u};
			ASSERT_TRUE(blocks.insert(b, kind));
			live[b] = kind;
		} else {
			ASSERT_EQ(blocks.erase(b), live.erase(b) == 1) << step;
		}
		ASSERT_EQ(blocks.size(), live.size());
	}
	std::map<void*, BlockKind> released;
	blocks.releaseAll([&](void* b, BlockKind kind) { released[b] = kind; });
	ASSERT_EQ(released.size(), live.size());
	// The sizes already match, so finding each live block among the released ones proves the two
	// sets equal.
	for (const auto& [b, kind] : live) {
		ASSERT_TRUE(released.count(b));
		EXPECT_EQ(released[b].array, kind.array);
		EXPECT_EQ(released[b].align, kind.align);
	}
	EXPECT_EQ(blocks.size(), 0u);
	EXPECT_FALSE(blocks.erase(Block(1)));
}

TEST(LiveBlocks, NullIsNeverRecorded)
{
	LiveBlocks blocks;
	EXPECT_TRUE(blocks.insert(nullptr, {}));
	EXPECT_EQ(blocks.size(), 0u);
	EXPECT_FALSE(blocks.erase(nullptr));
}

} // namespace
