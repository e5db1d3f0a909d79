// SPDX-License-Identifier: Apache-2.0
// The locator on codes of several versions laid flat, turned and mirrored.
#include "decode/qr/QrLocator.h"
#include "decode/qr/QrVersion.h"

#include "support/QrCodes.h"

#include <gtest/gtest.h>

#include <string>

using namespace kx::qr;

namespace {

struct Case
{
	int version;
	double turn;
	bool mirrored;
};

std::string Name(const Case& c)
{
	return "v" + std::to_string(c.version) + " turned " + std::to_string(int(c.turn)) + (c.mirrored ? " mirrored" : "");
}

} // namespace

TEST(QrLocator, FindsTheCornersVersionAndTurn)
{
	const Case cases[] = {{1, 0, false},   {2, 30, false},  {5, 135, true}, {7, 200, false},
	                      {12, 290, true}, {25, 10, false}, {40, 45, true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(Name(c));
		cv::Mat modules = kxtest::QrModules(kxtest::TextOfVersion(c.version, 'M'), 'M');
		kxtest::Surface surface;
		surface.turnDegrees = c.turn;
		const kxtest::CodePicture picture =
			kxtest::Photograph(c.mirrored ? kxtest::Mirrored(modules) : modules, surface);
		QrLocation found;
		ASSERT_TRUE(LocateQr(picture.image, found));
		EXPECT_EQ(found.version, c.version);
		EXPECT_EQ(found.mirrored, c.mirrored);
		// Seen from behind, the code's top-left corner is the picture's top-right one, and so on.
		const float n = float(Dimension(c.version));
		const cv::Point2f upright[4] = {{0, 0}, {n, 0}, {n, n}, {0, n}};
		for (int i = 0; i < 4; ++i) {
			const cv::Point2f m = c.mirrored ? cv::Point2f(n - upright[i].x, upright[i].y) : upright[i];
			EXPECT_LT(cv::norm(found.corners[i] - picture.where(m)), 0.5 * surface.modulePixels) << "corner " << i;
		}
	}
}
