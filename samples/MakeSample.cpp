// SPDX-License-Identifier: Apache-2.0
// Makes the README's sample picture: a 1280 x 720 gray camera frame of a QR code printed on a
// sheet lying on a textured desk, seen a little from the side, slightly out of focus and noisy.
// Everything is procedural and seeded, so the same program always makes the same picture.
//
//   kx_make_sample OUT.png [TEXT]
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kDefaultText = "Hello from KXScanCode! This QR code was drawn by samples/MakeSample.cpp.";
const cv::Size kFrame(1280, 720);

cv::Mat RenderQr(const std::string& text, int side)
{
	ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
	writer.setMargin(4);
	const ZXing::BitMatrix bits = writer.encode(text, side, side);
	cv::Mat code(bits.height(), bits.width(), CV_8UC1);
	for (int y = 0; y < bits.height(); ++y)
		for (int x = 0; x < bits.width(); ++x)
			code.at<uint8_t>(y, x) = bits.get(x, y) ? 30 : 235;
	return code;
}

// Wood-like desk: slow gradient, stretched noise for the grain, a few darker objects.
cv::Mat Desk(cv::RNG& rng)
{
	cv::Mat grain(kFrame.height / 24, kFrame.width / 2, CV_32F);
	rng.fill(grain, cv::RNG::UNIFORM, 0.0, 1.0);
	cv::resize(grain, grain, kFrame, 0, 0, cv::INTER_CUBIC);
	cv::Mat desk(kFrame, CV_32F);
	for (int y = 0; y < desk.rows; ++y)
		for (int x = 0; x < desk.cols; ++x)
			desk.at<float>(y, x) = 95.f + 40.f * x / desk.cols - 20.f * y / desk.rows + 28.f * grain.at<float>(y, x);
	cv::circle(desk, {180, 560}, 110, 60.f, cv::FILLED, cv::LINE_AA); // a mug seen from above
	cv::circle(desk, {180, 560}, 80, 45.f, cv::FILLED, cv::LINE_AA);
	cv::rectangle(desk, cv::Rect(1010, 80, 220, 140), 170.f, cv::FILLED); // a note
	for (int i = 0; i < 6; ++i)
		cv::line(desk, {1030, 105 + 20 * i}, {1200 - 9 * i, 105 + 20 * i}, 90.f, 2, cv::LINE_AA);
	return desk;
}

// A white sheet with the code, warped into the frame as a slightly tilted view.
void PlaceSheet(cv::Mat& desk, const cv::Mat& code)
{
	const int margin = 40;
	cv::Mat sheet(code.rows + 2 * margin, code.cols + 2 * margin, CV_32F, cv::Scalar(228.f));
	code.convertTo(sheet(cv::Rect(margin, margin, code.cols, code.rows)), CV_32F);
	const float w = static_cast<float>(sheet.cols), h = static_cast<float>(sheet.rows);
	const std::vector<cv::Point2f> from{{0, 0}, {w, 0}, {w, h}, {0, h}};
	const std::vector<cv::Point2f> to{{478, 178}, {832, 196}, {818, 552}, {470, 534}};
	const cv::Mat warp = cv::getPerspectiveTransform(from, to);
	cv::Mat warped, mask;
	cv::warpPerspective(sheet, warped, warp, kFrame, cv::INTER_LINEAR);
	cv::warpPerspective(cv::Mat(sheet.size(), CV_32F, cv::Scalar(1.f)), mask, warp, kFrame, cv::INTER_LINEAR);
	desk = desk.mul(1.f - mask) + warped.mul(mask);
}

// Uneven light, defocus and sensor noise.
cv::Mat Camera(const cv::Mat& scene, cv::RNG& rng)
{
	cv::Mat lit = scene.clone();
	for (int y = 0; y < lit.rows; ++y)
		for (int x = 0; x < lit.cols; ++x) {
			const float dx = (x - 900.f) / 900.f, dy = (y - 200.f) / 700.f;
			lit.at<float>(y, x) *= 1.05f - 0.25f * (dx * dx + dy * dy);
		}
	cv::GaussianBlur(lit, lit, cv::Size(0, 0), 1.2);
	cv::Mat noise(lit.size(), CV_32F);
	rng.fill(noise, cv::RNG::NORMAL, 0.0, 4.0);
	cv::Mat out;
	cv::Mat(lit + noise).convertTo(out, CV_8U);
	return out;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2 || argc > 3) {
		std::fprintf(stderr, "usage: %s OUT.png [TEXT]\n", argv[0]);
		return 2;
	}
	cv::RNG rng(20261222);
	cv::Mat desk = Desk(rng);
	PlaceSheet(desk, RenderQr(argc == 3 ? argv[2] : kDefaultText, 280));
	if (!cv::imwrite(argv[1], Camera(desk, rng), {cv::IMWRITE_PNG_COMPRESSION, 9})) {
		std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
		return 2;
	}
	return 0;
}
