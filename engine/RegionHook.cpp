// SPDX-License-Identifier: Apache-2.0
#include "engine/RegionHook.h"
#include "KXScanCodeDiag.h"

#include <atomic>
#include <mutex>

namespace {

// Keeps one process-wide callback with its user pointer and calls it for each region it is given.
// Installing and calling share gHookLock, which is held while the hook runs, so a hook must not
// call KXSetRegionHook itself.
std::mutex gHookLock;
KXRegionHook gHook = nullptr;
void* gUser = nullptr;
std::atomic<bool> gHookSet{false};

} // namespace

extern "C" void KXSetRegionHook(KXRegionHook hook, void* user)
{
	std::lock_guard<std::mutex> guard(gHookLock);
	gHook = hook;
	gUser = user;
	gHookSet.store(hook != nullptr);
}

namespace kx {

void ShowRegions(const std::vector<ImageResult>& regions)
{
	// Spares frames the lock when no hook is set. Relaxed order is enough because gHook is read
	// again under the lock.
	if (!gHookSet.load(std::memory_order_relaxed))
		return;
	std::lock_guard<std::mutex> guard(gHookLock);
	if (!gHook)
		return;
	for (size_t i = 0; i < regions.size(); ++i) {
		const ImageResult& r = regions[i];
		cv::Mat gray = r.image;
		bool usable = !gray.empty() && gray.type() == CV_8UC1;
		// The info carries no row stride, so the rows must lie next to each other. A clone lives
		// just until this iteration ends, so the hook must copy pixels it wants to keep.
		if (usable && !gray.isContinuous())
			gray = gray.clone();
		KXRegionInfo info{static_cast<int32_t>(i),
		                  r.boxX,
		                  r.boxY,
		                  r.boxWidth,
		                  r.boxHeight,
		                  r.cropX,
		                  r.cropY,
		                  r.cropWidth,
		                  r.cropHeight,
		                  r.codeType,
		                  r.superResolved ? 1 : 0,
		                  r.qrInfo.valid ? 1 : 0,
		                  usable ? gray.data : nullptr,
		                  usable ? gray.cols : 0,
		                  usable ? gray.rows : 0};
		gHook(&info, gUser);
	}
}

} // namespace kx
