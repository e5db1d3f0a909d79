// SPDX-License-Identifier: Apache-2.0
#include "PhotoReader.h"

#include <filesystem>
#include <fstream>

#ifndef KX_PHOTO_CACHE
#include <opencv2/imgcodecs.hpp>
#endif

namespace kxtest {

cv::Mat ReadPgm(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::string magic;
	int width = 0, height = 0, maxval = 0;
	if (!(in >> magic >> width >> height >> maxval) || magic != "P5" || maxval != 255 || width <= 0 || height <= 0)
		return {};
	in.get(); // the one white-space byte before the pixels
	cv::Mat gray(height, width, CV_8UC1);
	if (!in.read(reinterpret_cast<char*>(gray.data), static_cast<std::streamsize>(gray.total())))
		return {};
	return gray;
}

#ifdef KX_PHOTO_CACHE

// The host's copy, in a folder named as the photo's own (sets share file names).
cv::Mat ReadGrayPhoto(const std::string& path)
{
	const std::filesystem::path photo(path);
	return ReadPgm(
		(std::filesystem::path(KX_PHOTO_CACHE) / photo.parent_path().filename() / (photo.filename().string() + ".pgm"))
			.string());
}

#else

cv::Mat ReadGrayPhoto(const std::string& path)
{
	return cv::imread(path, cv::IMREAD_GRAYSCALE);
}

#endif

} // namespace kxtest
