// SPDX-License-Identifier: Apache-2.0
#include "decode/ReadBarcodes.h"

#include "LibraryReference.h"
#include "support/PhotoReader.h"
#include "support/Symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are, so a trailing newline in the file counts as part of the
// expected text. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists the pictures directly in dir, sorted because directory iteration has no fixed order. A
// missing folder gives an empty list, which makes the test skip. Extensions are matched in lower
// case only.
std::vector<fs::path> Photos(const fs::path& dir)
{
	std::vector<fs::path> photos;
	if (!fs::is_directory(dir))
		return photos;
	for (const auto& entry : fs::directory_iterator(dir)) {
		const std::string ext = entry.path().extension().string();
		if (ext == ".png" || ext == ".jpg" || ext == ".webp")
			photos.push_back(entry.path());
	}
	std::sort(photos.begin(), photos.end());
	return photos;
}

// True if at least one result has exactly this text; its format and position do not matter.
bool HasText(const ZXing::Results& results, const std::string& text)
{
	return std::any_of(results.begin(), results.end(), [&](const ZXing::Result& r) { return r.text() == text; });
}

} // namespace

// Every QR photo the library's own reading decodes is decoded by the driver with the same texts.
TEST(PhotoRegression, DriverReadsWhatTheLibraryReads)
{
	const fs::path dir = fs::path(KX_SHARED_TESTDATA) / "photos" / "qrcode-2";
	const auto photos = Photos(dir);
	if (photos.empty())
		GTEST_SKIP() << "no photos in " << dir;

	int withText = 0, libraryRight = 0, driverRight = 0;
	for (const fs::path& photo : photos) {
		cv::Mat gray = kxtest::ReadGrayPhoto(photo.string());
		ASSERT_FALSE(gray.empty()) << photo;
		const ZXing::ImageView view = kxtest::LumView(gray);
		ZXing::Results library = kxtest::LibraryReadBarcodes(view, ZXing::DecodeHints());
		ZXing::Results driver = ZXing::ReadBarcodes(view, ZXing::DecodeHints());
		// Checked in one direction only: the driver may read more than the library without
		// failing.
		for (const ZXing::Result& r : library)
			EXPECT_TRUE(HasText(driver, r.text())) << photo.filename() << ": the library reads \"" << r.text() << "\"";

		// The expected text sits beside the photo under the same name with .txt. Photos without
		// one still go through the comparison above but stay out of the totals.
		fs::path expectedFile = photo;
		expectedFile.replace_extension(".txt");
		if (!fs::exists(expectedFile))
			continue;
		const std::string expected = ReadBytes(expectedFile);
		++withText;
		libraryRight += HasText(library, expected);
		driverRight += HasText(driver, expected);
	}
	std::cout << photos.size() << " photos, " << withText << " with a text: library " << libraryRight << ", driver "
			  << driverRight << "\n";
	// Compares totals over the photos that have a text, so photos neither reader gets right do not
	// fail the test.
	EXPECT_GE(driverRight, libraryRight);
}
