// SPDX-License-Identifier: Apache-2.0
#include "tools/kxbench/PhotoSet.h"

#include "tools/common/Framing.h"
#include "tools/common/Inputs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace kxbench {

// Loads every readable picture below the given folders into memory, with its set name and expected
// text. ExpandInputs supplies the sorted files; what is not a picture is skipped without a
// message, and a picture that fails to decode is reported and left out.
std::vector<Photo> LoadPhotos(const std::vector<std::string>& folders, cv::Size frame)
{
	std::vector<Photo> photos;
	for (const std::string& folder : folders) {
		fs::path root = fs::path(folder).lexically_normal();
		// "pics/" has an empty file name, and without this it would not equal the "pics" that
		// parent_path gives for its files.
		if (root.filename().empty())
			root = root.parent_path();
		std::error_code ec;
		// Resolves the path, so a folder given as "." gets its real name.
		const std::string rootName = fs::weakly_canonical(root, ec).filename().string();
		for (const kxtools::Input& in : kxtools::ExpandInputs({folder})) {
			if (in.kind != kxtools::InputKind::Picture)
				continue;
			const fs::path path(in.path);
			Photo p;
			fs::path setDir = path.parent_path().lexically_normal();
			// With root pics, pics/x.png belongs to set "pics" and pics/a/b/x.png to "a/b".
			p.set = setDir == root || !in.fromFolder ? rootName : setDir.lexically_relative(root).string();
			p.file = path.filename().string();
			p.gray = kxtools::ReadGray(in.path);
			if (p.gray.empty()) {
				std::fprintf(stderr, "kxbench: %s: cannot read the picture\n", in.path.c_str());
				continue;
			}
			if (!frame.empty())
				p.gray = kxtools::PlaceInFrame(p.gray, frame);
			fs::path text = path;
			text.replace_extension(".txt");
			std::ifstream expected(text, std::ios::binary);
			// The file's existence decides, not its content: an empty .txt means a code with empty
			// text is expected.
			p.hasCode = static_cast<bool>(expected);
			if (p.hasCode)
				p.expected.assign(std::istreambuf_iterator<char>(expected), std::istreambuf_iterator<char>());
			photos.push_back(std::move(p));
		}
	}
	return photos;
}

} // namespace kxbench
