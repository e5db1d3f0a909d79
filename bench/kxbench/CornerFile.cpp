// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/CornerFile.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <locale>
#include <sstream>

namespace kxbench {

namespace {

// Removes the carriage return as well, so files with Windows line ends parse alike: "  SETS\r"
// becomes "SETS".
std::string Trimmed(const std::string& line)
{
	const size_t first = line.find_first_not_of(" \t\r");
	if (first == std::string::npos)
		return {};
	return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// Expects a trimmed line, as only the first character is tested for the comment sign.
bool Skipped(const std::string& line)
{
	return line.empty() || line[0] == '#';
}

// Eight numbers and nothing else; read in the C locale whatever the program's is.
bool ParseQuad(const std::string& line, kxtools::Quad& quad)
{
	std::istringstream in(line);
	in.imbue(std::locale::classic());
	for (cv::Point2f& p : quad) {
		double x = 0, y = 0;
		if (!(in >> x >> y) || !std::isfinite(x) || !std::isfinite(y))
			return false;
		p = cv::Point2f(static_cast<float>(x), static_cast<float>(y));
	}
	std::string rest;
	// A ninth value or trailing word makes this read succeed, and the line is refused.
	return !(in >> rest);
}

// contourArea gives an absolute value here, so corners may run clockwise or anticlockwise.
double Area(const kxtools::Quad& quad)
{
	return cv::contourArea(std::vector<cv::Point2f>(quad.begin(), quad.end()));
}

} // namespace

// The first line that is neither blank nor a comment decides; anything but "SETS" there makes the
// content an expected text.
bool IsCornerFile(const std::string& content)
{
	std::istringstream in(content);
	for (std::string line; std::getline(in, line);) {
		line = Trimmed(line);
		if (!Skipped(line))
			return line == "SETS";
	}
	return false;
}

// Stops at the first bad line; codes then holds the quads before it. A SETS line with no corners
// after it is valid and gives an empty list.
bool ParseCornerFile(const std::string& content, std::vector<kxtools::Quad>& codes, std::string& error)
{
	codes.clear();
	error.clear();
	std::istringstream in(content);
	bool sets = false;
	int number = 0;
	for (std::string raw; std::getline(in, raw);) {
		// Counts skipped lines too, so the number in a message matches the line in the file.
		++number;
		const std::string line = Trimmed(raw);
		if (Skipped(line))
			continue;
		if (line == "SETS") { // a repeated one changes nothing
			sets = true;
			continue;
		}
		kxtools::Quad quad;
		if (!sets)
			error = "line " + std::to_string(number) + ": corners before the SETS line";
		else if (!ParseQuad(line, quad))
			error = "line " + std::to_string(number) + ": wants eight numbers x1 y1 x2 y2 x3 y3 x4 y4, not \"" + line
			        + "\"";
		else if (!(Area(quad) > 0))
			error = "line " + std::to_string(number) + ": the corners enclose no area";
		if (!error.empty())
			return false;
		codes.push_back(quad);
	}
	if (!sets)
		error = "no SETS line";
	return sets;
}

} // namespace kxbench
