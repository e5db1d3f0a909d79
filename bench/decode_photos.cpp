// SPDX-License-Identifier: Apache-2.0
// The decode driver against the installed library's own reading on the QR photos: texts read and
// median time per image, both in one run.
#include "decode/LibraryReader.h"
#include "decode/ReadBarcodes.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One grey picture and the exact bytes expected from it; ReadPhotos counts the picture as decoded
// when one result's text equals them.
struct Photo
{
	cv::Mat gray;
	std::string text;
};

// The benchmark programs link the engine only, which does not need OpenCV's image codecs; they are
// looked up at run time instead (cv::imread, IMREAD_GRAYSCALE = 0).
cv::Mat ReadGray(const std::string& path)
{
	using Imread = cv::Mat (*)(const std::string&, int);
	// Looked up on the first call only and kept, a null result included. The library handle is not
	// closed, so the pointer stays valid.
	static Imread imread = [] {
		void* lib = dlopen("libopencv_imgcodecs.so.406", RTLD_NOW);
		// The mangled name has to agree with the Imread signature above, since the cast cannot
		// check it.
		return lib ? reinterpret_cast<Imread>(
				   dlsym(lib, "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi"))
		           : nullptr;
	}();
	return imread ? imread(path, 0) : cv::Mat();
}

const std::vector<Photo>& Photos()
{
	static const std::vector<Photo> photos = [] {
		std::vector<Photo> list;
		const fs::path dir = fs::path(KX_SHARED_TESTDATA) / "photos" / "qrcode-2";
		if (!fs::is_directory(dir))
			return list;
		std::vector<fs::path> paths;
		for (const auto& entry : fs::directory_iterator(dir))
			if (entry.path().extension() != ".txt")
				paths.push_back(entry.path());
		// Directory iteration has no fixed order; sorting gives every run the same sequence of
		// pictures.
		std::sort(paths.begin(), paths.end());
		for (const fs::path& p : paths) {
			fs::path textFile = p;
			textFile.replace_extension(".txt");
			std::ifstream in(textFile, std::ios::binary);
			Photo photo{ReadGray(p.string()), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
			// A file that does not load as an image is left out, so without the codecs the list
			// ends up empty and ReadPhotos reports an error.
			if (!photo.gray.empty())
				list.push_back(std::move(photo));
		}
		return list;
	}();
	return photos;
}

template <ZXing::Results (*Read)(const ZXing::ImageView&, const ZXing::DecodeHints&)>
void ReadPhotos(benchmark::State& state)
{
	const auto& photos = Photos();
	if (photos.empty()) {
		state.SkipWithError("no photos (or no image codecs)");
		return;
	}
	std::vector<double> ms;
	int decoded = 0;
	for (auto _ : state) {
		// Reset on each pass, so the counter covers one pass over the photos, while ms keeps the
		// times of all passes.
		decoded = 0;
		for (const Photo& photo : photos) {
			// The view points into the Mat's pixels; the row step is passed because rows may be
			// padded.
			const ZXing::ImageView view(photo.gray.data, photo.gray.cols, photo.gray.rows, ZXing::ImageFormat::Lum,
			                            static_cast<int>(photo.gray.step));
			auto start = std::chrono::steady_clock::now();
			ZXing::Results results = Read(view, ZXing::DecodeHints());
			ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
			decoded += std::any_of(results.begin(), results.end(),
			                       [&](const ZXing::Result& r) { return r.text() == photo.text; });
		}
	}
	// With 10 photos and 5 iterations there are 50 times, and index 25 is reported. Only that
	// element needs its sorted place.
	std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
	state.counters["photos"] = static_cast<double>(photos.size());
	state.counters["decoded"] = decoded;
	state.counters["median_ms"] = ms[ms.size() / 2];
}

} // namespace

BENCHMARK_TEMPLATE(ReadPhotos, ZXing::LibraryReadBarcodes)
	->Name("LibraryReadBarcodes")
	->Iterations(5)
	->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ReadPhotos, ZXing::ReadBarcodes)
	->Name("DriverReadBarcodes")
	->Iterations(5)
	->Unit(benchmark::kMillisecond);
