// SPDX-License-Identifier: Apache-2.0
// OpenCV's worker threads allocate through entries the decode guard redirects. A pool started before
// the guard was installed shares nothing with the installing thread that ThreadSanitizer can see
// (TBB, which runs the pool, is not instrumented), so the workers must find the real allocation
// functions published safely. Its own program, so that the guard is installed here, after the pool
// started.
#include "decode/guard/AbortGuard.h"
#include "decode/guard/LibraryHooks.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <atomic>
#include <vector>

namespace {

std::atomic<long> g_sum{0};

// Allocates through this program's entries in each worker. Made before any worker exists, and
// without members, so that nothing of it is shared but the allocations.
class Allocating : public cv::ParallelLoopBody
{
public:
	void operator()(const cv::Range& range) const override
	{
		for (int i = range.start; i < range.end; ++i) {
			std::vector<int> values(size_t(1000 + i), i);
			g_sum.fetch_add(values.back(), std::memory_order_relaxed);
		}
	}
};

const Allocating g_body;

long Work()
{
	g_sum.store(0);
	cv::parallel_for_(cv::Range(0, 256), g_body);
	return g_sum.load();
}

} // namespace

TEST(OpenCvThreads, WorkersAllocateThroughTheGuardsEntries)
{
	cv::setNumThreads(4);
	const long before = Work();            // the pool's workers start
	ASSERT_TRUE(ZXing::CatchAbort([] {})); // installs the guard
	if (ZXing::InstallLibraryHooks() != ZXing::LibraryHooks::Installed)
		GTEST_SKIP() << "the guard is not installed here";
	for (int round = 0; round < 4; ++round)
		EXPECT_EQ(Work(), before);
}
