// SPDX-License-Identifier: Apache-2.0
#include "decode/qr/QrGridRead.h"

#include "decode/LibraryReader.h"
#include "decode/qr/CleanCode.h"
#include "decode/qr/CodeGrid.h"
#include "decode/qr/ModuleFit.h"
#include "decode/qr/QrFormat.h"

#include <opencv2/imgproc.hpp>

namespace kx::qr {

namespace {

constexpr int kModuleFitPasses = 2;

// The library's reading of a clean code picture; false when its error correction gives up.
// out.mirrored: the library read the picture mirrored (when the format information was too
// damaged to tell the code's turn, the library's own mirrored reading may still find it).
bool ReadClean(const cv::Mat& modules, int version, DecodedText& out)
{
	const cv::Mat picture = CleanCode(modules, version);
	if (picture.empty())
		return false;
	ZXing::DecodeHints hints;
	hints.setFormats(ZXing::BarcodeFormat::QRCode);
	hints.setIsPure(true);
	hints.setTryRotate(false);
	hints.setBinarizer(ZXing::Binarizer::BoolCast);
	hints.setMaxNumberOfSymbols(1);
	const ZXing::ImageView view(picture.data, picture.cols, picture.rows, ZXing::ImageFormat::Lum, int(picture.step));
	for (const ZXing::Result& r : ZXing::LibraryReadBarcodes(view, hints))
		if (r.isValid() && ZXing::LibraryText(r, out.text)) {
			out.format = ZXing::LibraryFormatName(r.format());
			out.mirrored = r.isMirrored();
			return true;
		}
	return false;
}

// The grid as sampled, then, when fit is set and its format information shows that it lies on a
// code, moved onto its modules (which clears fit: that costs more than all the rest).
bool ReadGrid(const cv::Mat& gray, CodeGrid& grid, bool& fit, DecodedText& out)
{
	if (ReadClean(grid.modules, grid.version, out))
		return true;
	if (!fit || grid.formatDistance > kMaxFormatDistance)
		return false;
	fit = false;
	for (int pass = 0; pass < kModuleFitPasses; ++pass) {
		FitToModules(gray, grid.dimension(), grid.model);
		SampleCodeGrid(gray, grid);
		if (ReadClean(grid.modules, grid.version, out))
			return true;
	}
	return false;
}

cv::Mat Gray(const cv::Mat& image)
{
	if (image.empty() || image.depth() != CV_8U)
		return {};
	cv::Mat gray;
	switch (image.channels()) {
	case 1: return image;
	case 3: cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY); return gray;
	case 4: cv::cvtColor(image, gray, cv::COLOR_BGRA2GRAY); return gray;
	default: return {};
	}
}

} // namespace

bool ReadQrGrid(const cv::Mat& image, DecodedText& out)
{
	const cv::Mat gray = Gray(image);
	if (gray.empty())
		return false;
	bool fit = true;
	for (const FinderTriple& t : CodeCandidates(gray)) {
		// A pattern placed, not found, is only a guess: its code must show valid format information.
		CodeGrid grid;
		if (!FitCodeGrid(gray, t, grid) || (t.guessed() && grid.formatDistance > kMaxFormatDistance))
			continue;
		if (ReadGrid(gray, grid, fit, out)) {
			grid.mirrored = grid.mirrored != out.mirrored;
			grid.corners(out.corners);
			out.mirrored = grid.mirrored;
			return true;
		}
	}
	return false;
}

} // namespace kx::qr
