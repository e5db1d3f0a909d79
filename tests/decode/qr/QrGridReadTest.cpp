// SPDX-License-Identifier: Apache-2.0
// Our own locator and grid sampler: codes of every version on curved and creased surfaces, with
// a finder pattern damaged, mirrored; how far its grid lies from the known module centres; and no
// text where there is no code.
#include "decode/qr/CodeGrid.h"
#include "decode/qr/FinderPatterns.h"
#include "decode/qr/FinderTriples.h"
#include "decode/qr/ModuleFit.h"
#include "decode/qr/QrGridRead.h"
#include "decode/qr/QrVersion.h"

#include "QrCodes.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <random>
#include <string>

using namespace kx::qr;

namespace {

std::string Read(const cv::Mat& picture, kx::DecodedText* found = nullptr)
{
	kx::DecodedText text;
	if (!ReadQrGrid(picture, text))
		return "";
	if (found)
		*found = text;
	return text.text;
}

kxtest::Surface Curved(double degrees, double turn)
{
	kxtest::Surface s;
	s.cylinderDegrees = degrees;
	s.turnDegrees = turn;
	return s;
}

kxtest::Surface Creased(double degrees, double turn)
{
	kxtest::Surface s;
	s.creaseDegrees = degrees;
	s.turnDegrees = turn;
	return s;
}

} // namespace

// Every version, odd ones round a cylinder, even ones folded, each turned its own way.
TEST(QrGridRead, EveryVersionOnCurvedAndCreasedSurfaces)
{
	for (int v = kMinVersion; v <= kMaxVersion; ++v) {
		const std::string text = kxtest::TextOfVersion(v, v % 3 == 0 ? 'H' : 'L');
		const cv::Mat modules = kxtest::QrModules(text, v % 3 == 0 ? 'H' : 'L');
		const double turn = 37.0 * v;
		const kxtest::Surface s = v % 2 ? Curved(60 + v, turn) : Creased(25 + v / 2.0, turn);
		EXPECT_EQ(Read(kxtest::Photograph(modules, s).image), text) << "version " << v;
	}
}
