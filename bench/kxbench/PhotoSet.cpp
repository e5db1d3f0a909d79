// SPDX-License-Identifier: Apache-2.0
#include "bench/kxbench/PhotoSet.h"

#include "bench/kxbench/CornerFile.h"
#include "tools/common/Framing.h"
#include "tools/common/Inputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace kxbench {

namespace {

// Loads the pictures of a run together with what each should yield. LoadPhotos names each
// picture's set, reads the pixels, takes the expected text or corners from the NAME.txt beside it
// and, if asked, moves picture and corners into a frame. MarkLocatedSets runs once at the end,
// because a set's kind is known only when all its pictures are in. Until then photos and paths
// grow in step, and the same index means the same picture.
void LeaveOut(const std::string& path, const std::string& why)
{
	std::fprintf(stderr, "kxbench: %s: %s; the picture is left out\n", path.c_str(), why.c_str());
}

// Scales, then shifts. If a picture 200 wide lands in an area 100 wide at x 10, sx is 0.5 and a
// corner at x 60 moves to 40. FramedArea has to agree with PlaceInFrame, or the corners would miss
// the codes.
void MoveIntoFrame(std::vector<kxtools::Quad>& codes, cv::Size picture, cv::Size frame)
{
	const cv::Rect area = kxtools::FramedArea(picture, frame);
	const float sx = static_cast<float>(area.width) / static_cast<float>(picture.width);
	const float sy = static_cast<float>(area.height) / static_cast<float>(picture.height);
	for (kxtools::Quad& quad : codes)
		for (cv::Point2f& p : quad)
			p = cv::Point2f(static_cast<float>(area.x) + p.x * sx, static_cast<float>(area.y) + p.y * sy);
}

// What NAME.txt beside the picture says; false when the picture is to be left out.
bool ReadExpected(const fs::path& picture, Photo& p)
{
	fs::path textPath = picture;
	textPath.replace_extension(".txt");
	std::ifstream in(textPath, std::ios::binary);
	// A text file that cannot be opened counts as absent: the picture stays in and holds no code.
	if (!in)
		return true;
	const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
	if (!IsCornerFile(content)) {
		p.hasCode = true;
		// Kept byte for byte and later compared whole, so a line break at the end of NAME.txt is
		// part of the expected text.
		p.expected = content;
		return true;
	}
	std::string error;
	if (!ParseCornerFile(content, p.codes, error)) {
		LeaveOut(picture.string(), textPath.filename().string() + ": " + error);
		return false;
	}
	p.located = true;
	// A corner file that lists no codes still makes the picture located; any result on it is then
	// a false text.
	p.hasCode = !p.codes.empty();
	return true;
}

// A set with a corner file is located throughout: its pictures without one hold no code, and a
// text among corner files cannot be scored.
void MarkLocatedSets(std::vector<Photo>& photos, std::vector<std::string>& paths)
{
	std::set<std::string> located;
	for (const Photo& p : photos)
		if (p.located)
			located.insert(p.set);
	size_t kept = 0;
	for (size_t i = 0; i < photos.size(); ++i) {
		Photo& p = photos[i];
		if (located.count(p.set) && !p.located) {
			if (p.hasCode) {
				LeaveOut(paths[i], "a text in a set of corner files");
				continue;
			}
			p.located = true;
		}
		// Without this test a photo that stays in place would be moved onto itself, which may lose
		// its contents.
		if (kept != i)
			photos[kept] = std::move(p);
		++kept;
	}
	photos.resize(kept);
}

} // namespace

std::vector<Photo> LoadPhotos(const std::vector<std::string>& folders, cv::Size frame)
{
	std::vector<Photo> photos;
	std::vector<std::string> paths;
	for (const std::string& folder : folders) {
		fs::path root = fs::path(folder).lexically_normal();
		// "pics/" has an empty last part; its parent "pics" is what the comparison with setDir
		// needs.
		if (root.filename().empty())
			root = root.parent_path();
		std::error_code ec;
		// Resolving the path gives a folder passed as "." its real name. On an error the name is
		// left empty instead of throwing.
		const std::string rootName = fs::weakly_canonical(root, ec).filename().string();
		for (const kxtools::Input& in : kxtools::ExpandInputs({folder})) {
			if (in.kind != kxtools::InputKind::Picture)
				continue;
			const fs::path path(in.path);
			Photo p;
			fs::path setDir = path.parent_path().lexically_normal();
			// With root "pics", the picture "pics/a/b/x.png" is in set "a/b", while "pics/x.png"
			// takes the root's own name.
			p.set = setDir == root || !in.fromFolder ? rootName : setDir.lexically_relative(root).string();
			p.file = path.filename().string();
			p.gray = kxtools::ReadGray(in.path);
			if (p.gray.empty()) {
				std::fprintf(stderr, "kxbench: %s: cannot read the picture\n", in.path.c_str());
				continue;
			}
			if (!ReadExpected(path, p))
				continue;
			if (!frame.empty()) {
				// Must come before the next line, which replaces the picture whose old size is
				// needed here.
				MoveIntoFrame(p.codes, p.gray.size(), frame);
				p.gray = kxtools::PlaceInFrame(p.gray, frame);
			}
			photos.push_back(std::move(p));
			paths.push_back(in.path);
		}
	}
	MarkLocatedSets(photos, paths);
	return photos;
}

} // namespace kxbench
