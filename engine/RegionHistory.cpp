// SPDX-License-Identifier: Apache-2.0
#include "engine/RegionHistory.h"

namespace kx {

// Maintains, for each region, the map from its current image to the frame. NoteDetected starts it
// as the crop's offset, NoteRectified replaces it with the quad's map, and NoteEnhanced composes
// the enlargement into it. Entries match regions by index, so the stages between must keep the
// order.
void NoteDetected(FrameScan& frame)
{
	frame.history.clear();
	for (const ImageResult& region : frame.regions) {
		const Homography at = Translation(region.cropX, region.cropY);
		frame.history.push_back(RegionHistory{frame.frame, region.image, at, at});
	}
}

void NoteRectified(FrameScan& frame)
{
	for (size_t i = 0; i < frame.regions.size() && i < frame.history.size(); ++i) {
		const ImageResult& region = frame.regions[i];
		// Rectification replaces the image and records the quad (frame pixels) it was made from.
		if (region.qrInfo.valid && region.image.data != frame.history[i].detected.data)
			frame.history[i].imageToFrame = ImageOntoQuad(region.image.size(), region.qrInfo.corners);
	}
}

std::vector<cv::Size> ImageSizes(const FrameScan& frame)
{
	std::vector<cv::Size> sizes;
	for (const ImageResult& region : frame.regions)
		sizes.push_back(region.image.size());
	return sizes;
}

void NoteEnhanced(FrameScan& frame, const std::vector<cv::Size>& before)
{
	// The right-hand factor applies first: after 40x40 became 80x80, a point is scaled by about
	// half, then mapped to the frame as before.
	for (size_t i = 0; i < frame.regions.size() && i < frame.history.size() && i < before.size(); ++i)
		if (frame.regions[i].superResolved && frame.regions[i].image.size() != before[i])
			frame.history[i].imageToFrame =
				frame.history[i].imageToFrame * Resized(before[i], frame.regions[i].image.size());
}

} // namespace kx
