// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/Readers.h"

#include <zbar.h>

#include <algorithm>

namespace kxbench {

namespace {

// ZBar locates a symbol by a polygon of the points where its scan lines crossed it; the upright
// box around them stands for its corners.
kxtools::CodeResult ZBarResult(const zbar::Symbol& s)
{
	kxtools::CodeResult code{s.get_data(), s.get_type_name()};
	const int n = s.get_location_size();
	if (n <= 0)
		return code;
	int left = s.get_location_x(0), right = left, top = s.get_location_y(0), bottom = top;
	for (int i = 1; i < n; ++i) {
		const unsigned k = static_cast<unsigned>(i);
		left = std::min(left, s.get_location_x(k));
		right = std::max(right, s.get_location_x(k));
		top = std::min(top, s.get_location_y(k));
		bottom = std::max(bottom, s.get_location_y(k));
	}
	code.corners = kxtools::BoxCorners(static_cast<float>(left), static_cast<float>(top),
	                                   static_cast<float>(right - left), static_cast<float>(bottom - top));
	code.hasCorners = true;
	return code;
}

class ZBarReader : public Reader
{
public:
	ZBarReader() { scanner_.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1); }
	std::string name() const override { return "zbar"; }
	std::vector<kxtools::CodeResult> read(const cv::Mat& gray) override
	{
		zbar::Image image(static_cast<unsigned>(gray.cols), static_cast<unsigned>(gray.rows), "Y800", gray.data,
		                  static_cast<unsigned long>(gray.total()));
		scanner_.scan(image);
		std::vector<kxtools::CodeResult> results;
		for (auto s = image.symbol_begin(); s != image.symbol_end(); ++s)
			results.push_back(ZBarResult(*s));
		image.set_data(nullptr, 0); // the pixels belong to the caller
		return results;
	}

private:
	zbar::ImageScanner scanner_;
};

} // namespace

std::unique_ptr<Reader> MakeZBarReader()
{
	return std::make_unique<ZBarReader>();
}

} // namespace kxbench
