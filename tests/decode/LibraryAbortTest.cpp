// SPDX-License-Identifier: Apache-2.0
#include "decode/AbortGuard.h"
#include "decode/LibraryReader.h"

#include "LibraryReference.h"
#include "Symbols.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace ZXing;

namespace {

// A bit image on which the installed library's Micro QR sampler fails an assertion (a crop the
// engine once handed it, binarized).
struct BitImage
{
	int width = 0, height = 0;
	std::vector<uint8_t> pixels; // 0 black, 255 white
	ImageView view() const { return {pixels.data(), width, height, ImageFormat::Lum}; }
};

BitImage ReadPbm(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::string magic;
	BitImage image;
	in >> magic >> image.width >> image.height;
	in.get();
	if (magic != "P4" || image.width <= 0 || image.height <= 0)
		throw std::runtime_error("not a PBM file: " + path);
	const int stride = (image.width + 7) / 8;
	std::vector<char> row(stride);
	for (int y = 0; y < image.height; ++y) {
		in.read(row.data(), stride);
		for (int x = 0; x < image.width; ++x)
			image.pixels.push_back((static_cast<uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1 ? 0 : 255);
	}
	if (!in)
		throw std::runtime_error("truncated PBM file: " + path);
	return image;
}

// The settings of the layer read that aborted on the image.
DecodeHints AbortingHints()
{
	DecodeHints hints;
	hints.setTryHarder(true).setTryRotate(true).setTryDownscale(false).setIsPure(false);
	hints.setBinarizer(Binarizer::BoolCast).setFormats(BarcodeFormat::MatrixCodes);
	return hints;
}

// Whether the installed library, called bare in a child process, dies of SIGABRT on the image.
bool BareLibraryAborts(const BitImage& image, const DecodeHints& hints)
{
	const pid_t child = fork();
	if (child == 0) {
		signal(SIGABRT, SIG_DFL);
		kxtest::LibraryReadBarcodes(image.view(), hints);
		_exit(0);
	}
	int status = 0;
	waitpid(child, &status, 0);
	return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}

// The frames an abort leaves behind are dropped on purpose: keep them out of the leak report.
template <typename F>
auto WithoutLeakCheck(F&& f)
{
#if defined(__SANITIZE_ADDRESS__)
	__lsan_disable();
	auto result = f();
	__lsan_enable();
	return result;
#else
	return f();
#endif
}

TEST(CatchAbort, AbortInsideReturnsFalse)
{
	EXPECT_FALSE(CatchAbort([] { std::abort(); }));
	EXPECT_TRUE(CatchAbort([] {}));
	// Twice: the handler and the signal mask are as before after the first jump.
	EXPECT_FALSE(CatchAbort([] { std::abort(); }));
}

TEST(CatchAbort, NestedGuardsEachCatchTheirOwn)
{
	bool inner = true;
	EXPECT_FALSE(CatchAbort([&] {
		inner = CatchAbort([] { std::abort(); });
		std::abort();
	}));
	EXPECT_FALSE(inner);
}

TEST(CatchAbort, ExceptionsPassThroughAndDisarm)
{
	EXPECT_THROW(CatchAbort([] { throw std::out_of_range("reader"); }), std::out_of_range);
	EXPECT_EXIT(std::abort(), testing::KilledBySignal(SIGABRT), "");
}

TEST(CatchAbort, AbortOutsideStillEndsTheProcess)
{
	EXPECT_EXIT(
	    {
		    CatchAbort([] {});
		    std::abort();
	    },
	    testing::KilledBySignal(SIGABRT), "");
}

TEST(LibraryReadBarcodes, SurvivesTheLibraryAbortingAndReadsOnAfterwards)
{
	const BitImage image = ReadPbm(std::string(KX_TEST_SOURCE_DIR) + "/data/library-abort.pbm");
	const DecodeHints hints = AbortingHints();
	if (!BareLibraryAborts(image, hints))
		GTEST_SKIP() << "the installed library does not abort on the image (assertions off?)";

	kxtest::LogCapture log;
	const Results found = WithoutLeakCheck([&] { return LibraryReadBarcodes(image.view(), hints); });
	EXPECT_TRUE(found.empty());
	EXPECT_TRUE(log.containsSubstring("vrk reader of Aztec|DataMatrix|MaxiCode|PDF417|QRCode|MicroQRCode aborted"));
	EXPECT_TRUE(log.containsSubstring("vrk reader of MicroQRCode aborted"));

	// The other formats were still read one by one, and the next image reads normally.
	const cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "after the abort", 4);
	const Results next = LibraryReadBarcodes(kxtest::LumView(qr), hints);
	ASSERT_EQ(next.size(), 1u);
	EXPECT_EQ(next[0].text(), "after the abort");
}

} // namespace
