// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Annotator.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace kxscan {

namespace {

// Collects the code regions the engine reports during a scan and turns them into annotated
// pictures. The constructor registers a hook, OnRegion appends a copy of each region to regions_,
// and write() draws them over the frame and saves the pictures. The list grows until begin()
// empties it, so the order for each frame is begin, scan, write.
const cv::Scalar kBoxColour(60, 200, 60);  // green
const cv::Scalar kCropColour(0, 150, 255); // orange
const cv::Scalar kBannerText(255, 255, 255);
const cv::Scalar kCornerColour(255, 0, 255); // magenta

// The drawing font knows ASCII only.
std::string Printable(const std::string& text, size_t maxLen)
{
	std::string out;
	for (size_t i = 0; i < text.size() && out.size() < maxLen; ++i) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		// Works byte by byte on UTF-8: for the two bytes C3 A9 the first gives '?' and the second,
		// a continuation byte of the form 10xxxxxx, adds nothing.
		if (c >= 0x20 && c < 0x7F)
			out += static_cast<char>(c);
		else if (c == '\n' || c == '\r' || c == '\t')
			out += ' ';
		else if ((c & 0xC0) != 0x80)
			out += '?'; // one mark per non-ASCII character
	}
	return out.size() == maxLen && out.size() < text.size() ? out + "..." : out;
}

void Label(cv::Mat& img, const std::string& text, cv::Point at, double scale, const cv::Scalar& colour)
{
	const int thickness = std::max(1, static_cast<int>(scale * 2));
	int base = 0;
	const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, thickness, &base);
	// The inner max keeps the upper bound from falling below the lower one, which std::clamp
	// requires. Text 700 wide on a picture 640 wide gives bounds 0 and 0, so it starts at the left
	// edge.
	at.x = std::clamp(at.x, 0, std::max(0, img.cols - size.width));
	// at.y is the text's baseline, so the full text height must fit above it and base, the depth
	// of the descenders, below it.
	at.y = std::clamp(at.y, size.height + 2, std::max(size.height + 2, img.rows - base));
	cv::rectangle(img, {at.x, at.y - size.height - 2}, {at.x + size.width, at.y + base}, cv::Scalar(0, 0, 0),
	              cv::FILLED);
	cv::putText(img, text, at, cv::FONT_HERSHEY_SIMPLEX, scale, colour, thickness, cv::LINE_AA);
}

std::string RegionLabel(size_t index, const SeenRegion& r)
{
	std::string label = std::to_string(index) + " " + kxtools::CodeTypeName(r.codeType);
	if (r.rectified)
		label += " rectified";
	if (r.superResolved)
		label += " super-resolved";
	return label;
}

bool WritePng(const std::string& path, const cv::Mat& image)
{
	try {
		return cv::imwrite(path, image);
	} catch (const cv::Exception&) {
		return false;
	}
}

// The symbol's outline through its four corners, a dot on its top-left, and its text beside it.
void DrawCode(cv::Mat& img, const kxtools::FrameCodeOut& code, double scale, int line)
{
	std::vector<cv::Point> quad;
	// corners is a flat list of x, y pairs: corner k lies at 2k and 2k + 1.
	for (int k = 0; k < 4; ++k)
		quad.emplace_back(cvRound(code.corners[2 * k]), cvRound(code.corners[2 * k + 1]));
	cv::polylines(img, quad, true, kCornerColour, line, cv::LINE_AA);
	cv::circle(img, quad[0], 2 * line + 1, kCornerColour, cv::FILLED);
	// In a rotated symbol the top-left corner need not be the highest, so the label is set above
	// whichever corner is.
	const cv::Point top =
		*std::min_element(quad.begin(), quad.end(), [](cv::Point a, cv::Point b) { return a.y < b.y; });
	Label(img, code.format + ": " + Printable(code.text, 40), {quad[0].x, top.y - 4}, scale * 0.8, kCornerColour);
}

} // namespace

Annotator::Annotator(std::string dir) : dir_(std::move(dir))
{
	// The hook keeps this object's address, so the object must stay where it is; the destructor
	// takes the hook away before the address becomes stale.
	KXSetRegionHook(&Annotator::OnRegion, this);
}

Annotator::~Annotator()
{
	KXSetRegionHook(nullptr, nullptr);
}

void Annotator::OnRegion(const KXRegionInfo* info, void* self)
{
	SeenRegion r;
	r.box = cv::Rect(info->boxX, info->boxY, info->boxWidth, info->boxHeight);
	r.crop = cv::Rect(info->cropX, info->cropY, info->cropWidth, info->cropHeight);
	r.codeType = info->codeType;
	r.superResolved = info->superResolved != 0;
	r.rectified = info->rectified != 0;
	// The inner matrix only wraps the engine's pixels, and clone() makes a copy that outlasts the
	// callback. Without pixels the image stays empty and write() skips it.
	if (info->pixels && info->width > 0 && info->height > 0)
		r.image = cv::Mat(info->height, info->width, CV_8UC1, const_cast<uint8_t*>(info->pixels)).clone();
	static_cast<Annotator*>(self)->regions_.push_back(std::move(r));
}

cv::Mat DrawAnnotation(const cv::Mat& gray, const std::vector<SeenRegion>& regions, const kxtools::ScanOutcome& outcome)
{
	cv::Mat img;
	cv::cvtColor(gray, img, cv::COLOR_GRAY2BGR);
	// Sizes follow the picture's width: 1600 pixels give scale 1.0 and line width 3, and at 640 or
	// less the scale stays at 0.4.
	const double scale = std::max(0.4, img.cols / 1600.0);
	const int line = std::max(1, img.cols / 500);
	// Runs backwards so that region 0 is drawn last and lies on top. Testing before the decrement
	// keeps the unsigned index from wrapping and handles an empty list.
	for (size_t i = regions.size(); i-- > 0;) {
		const SeenRegion& r = regions[i];
		cv::rectangle(img, r.crop, kCropColour, line);
		cv::rectangle(img, r.box, kBoxColour, line);
		Label(img, RegionLabel(i, r), {r.crop.x, r.crop.y - 4}, scale, kCropColour);
	}
	for (const kxtools::FrameCodeOut& c : outcome.codes)
		DrawCode(img, c, scale, line);
	const std::string banner = outcome.decoded() ? Printable(outcome.text, 120)
	                           : !outcome.codes.empty()
	                               ? std::to_string(outcome.codes.size()) + " codes outside region 0"
	                           : outcome.found() ? "no code decoded"
	                                             : "no code";
	Label(img, banner, {4, img.rows - 6}, scale, outcome.anyText() ? kBannerText : cv::Scalar(80, 80, 255));
	return img;
}

bool Annotator::write(const std::string& name, const cv::Mat& gray, const kxtools::ScanOutcome& outcome) const
{
	std::error_code ec;
	// The error is not examined here: without a folder the writes below fail and are reported.
	std::filesystem::create_directories(dir_, ec);
	const std::string base = (std::filesystem::path(dir_) / name).string();
	bool ok = WritePng(base + ".png", DrawAnnotation(gray, regions_, outcome));
	// WritePng stands before "&& ok" so that the remaining regions are still written after a
	// failure.
	for (size_t i = 0; i < regions_.size(); ++i)
		if (!regions_[i].image.empty())
			ok = WritePng(base + ".region" + std::to_string(i) + ".png", regions_[i].image) && ok;
	if (!ok)
		std::fprintf(stderr, "kxscan: cannot write the annotated pictures %s*.png\n", base.c_str());
	return ok;
}

} // namespace kxscan
