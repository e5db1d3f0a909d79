// SPDX-License-Identifier: Apache-2.0
#include "inference/ModelManifest.h"

#include "foundation/Sha256.h"

#include <cctype>
#include <fstream>

namespace kx {

namespace {

// A manifest lists four files; anything much larger is not one.
constexpr std::streamsize kMaxManifestBytes = 64 << 10;

bool IsDigest(const std::string& text)
{
	if (text.size() != 64)
		return false;
	// The cast matters: isxdigit is undefined for a negative char other than EOF.
	for (char c : text)
		if (!std::isxdigit(static_cast<unsigned char>(c)))
			return false;
	return true;
}

std::string Lower(std::string text)
{
	for (char& c : text)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

// The digest of name in one sha256sum line ("DIGEST  NAME" or "DIGEST *NAME"), or empty.
std::string DigestFor(std::string line, const std::string& name)
{
	// The manifest is opened in binary mode, so a CRLF line still carries its carriage return,
	// which would spoil the name comparison.
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
	// 64 digits, two separator characters and a name of at least one character make 67.
	if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*'))
		return {};
	const std::string digest = line.substr(0, 64);
	return IsDigest(digest) && line.compare(66, std::string::npos, name) == 0 ? Lower(digest) : std::string();
}

} // namespace

ManifestEntry FindInManifest(const std::string& modelPath)
{
	ManifestEntry entry;
	// "/a/b/m.bin" gives folder "/a/b" and name "m.bin"; a bare "m.bin" is looked up in the
	// current directory.
	const size_t slash = modelPath.rfind('/');
	const std::string folder = slash == std::string::npos ? std::string(".") : modelPath.substr(0, slash);
	const std::string name = slash == std::string::npos ? modelPath : modelPath.substr(slash + 1);
	const std::string path = folder + "/" + kModelManifestName;
	std::ifstream in(path, std::ios::binary);
	// A manifest that exists but cannot be opened is treated like an absent one: manifestPath
	// stays empty.
	if (!in)
		return entry;
	entry.manifestPath = path;
	std::string text(size_t(kMaxManifestBytes), '\0');
	in.read(&text[0], kMaxManifestBytes);
	// A manifest shorter than the buffer is the normal case; gcount cuts off the unused zeros.
	// Text beyond the limit is ignored.
	text.resize(size_t(in.gcount()));
	// The first line that matches wins. A last line without a newline still counts, and at then
	// moves past the end.
	for (size_t at = 0; at < text.size() && !entry.listed;) {
		size_t end = text.find('\n', at);
		if (end == std::string::npos)
			end = text.size();
		entry.sha256 = DigestFor(text.substr(at, end - at), name);
		entry.listed = !entry.sha256.empty();
		at = end + 1;
	}
	return entry;
}

std::string ManifestMismatch(const ManifestEntry& entry, const void* bytes, size_t size)
{
	// Returns before touching bytes, so a caller may pass null and 0 for an unlisted file.
	if (!entry.listed)
		return "is not listed in " + entry.manifestPath;
	if (Sha256Hex(bytes, size) != entry.sha256)
		return "differs from its SHA-256 in " + entry.manifestPath + " (damaged or replaced)";
	return {};
}

} // namespace kx
