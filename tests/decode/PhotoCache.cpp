// SPDX-License-Identifier: Apache-2.0
// Decodes the photos of a folder to gray PGM files (<file name>.pgm) for builds whose OpenCV has
// no image codecs. Usage: kx_photo_cache <photo folder> <output folder>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: %s <photo folder> <output folder>\n", argv[0]);
		return 2;
	}
	fs::create_directories(argv[2]);
	int written = 0;
	for (const auto& entry : fs::directory_iterator(argv[1])) {
		const std::string ext = entry.path().extension().string();
		if (ext != ".png" && ext != ".jpg" && ext != ".webp")
			continue;
		cv::Mat gray = cv::imread(entry.path().string(), cv::IMREAD_GRAYSCALE);
		if (gray.empty()) {
			// Pictures OpenCV cannot read (a 1 x 1 webp of falsepositives-1) are left out, as on the host.
			fprintf(stderr, "skipped %s: cannot be read\n", entry.path().c_str());
			continue;
		}
		const fs::path out = fs::path(argv[2]) / (entry.path().filename().string() + ".pgm");
		if (!cv::imwrite(out.string(), gray, {cv::IMWRITE_PXM_BINARY, 1})) {
			fprintf(stderr, "cannot convert %s\n", entry.path().c_str());
			return 1;
		}
		++written;
	}
	printf("%d photos\n", written);
	return 0;
}
