// SPDX-License-Identifier: Apache-2.0
#include "tools/kxbench/Readers.h"

#include <zbar.h>

namespace kxbench {

namespace {

// Reads gray pictures with ZBar, keeping one scanner, set up with every symbology enabled, for all
// the calls of read().
class ZBarReader : public Reader
{
public:
	ZBarReader() { scanner_.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1); }
	std::string name() const override { return "zbar"; }
	std::vector<std::string> read(const cv::Mat& gray) override
	{
		// Y800 is one byte per pixel and no row stride is passed, so gray must be continuous: 640
		// x 480 gives a length of 307200.
		zbar::Image image(static_cast<unsigned>(gray.cols), static_cast<unsigned>(gray.rows), "Y800", gray.data,
		                  static_cast<unsigned long>(gray.total()));
		scanner_.scan(image);
		std::vector<std::string> texts;
		for (auto s = image.symbol_begin(); s != image.symbol_end(); ++s)
			texts.push_back(s->get_data());
		image.set_data(nullptr, 0); // the pixels belong to the caller
		return texts;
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
