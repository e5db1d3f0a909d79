// SPDX-License-Identifier: Apache-2.0
#include "client/Formats.h"

#include <cctype>
#include <sstream>

namespace kxtools {

namespace {

// Translates the names a caller may write into the engine's own. ParseFormats splits the list at
// commas, and Lookup normalises each piece and compares it whole with the aliases, so an alias
// written with capitals or a hyphen would never match.
struct Symbology
{
	const char* name;    // as the engine reports it
	const char* aliases; // lower case, without '-' or '_', separated by spaces
};

const Symbology kSymbologies[] = {
	{"QRCode", "qrcode qr"},
	{"MicroQRCode", "microqrcode microqr"},
	{"DataMatrix", "datamatrix"},
	{"Aztec", "aztec"},
	{"PDF417", "pdf417"},
	{"MaxiCode", "maxicode"},
	{"Code128", "code128"},
	{"Code39", "code39"},
	{"Code93", "code93"},
	{"Codabar", "codabar"},
	{"EAN-13", "ean13"},
	{"EAN-8", "ean8"},
	{"UPC-A", "upca"},
	{"UPC-E", "upce"},
	{"ITF", "itf i25"},
	{"DataBar", "databar"},
	{"DataBarExpanded", "databarexpanded databarexp"},
};

std::string Normalised(const std::string& name)
{
	std::string out;
	// "EAN-13", "ean_13" and "Ean 13" all become "ean13".
	for (const char c : name)
		if (c != '-' && c != '_' && c != ' ')
			out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return out;
}

const char* Lookup(const std::string& name)
{
	const std::string key = Normalised(name);
	for (const Symbology& s : kSymbologies) {
		std::istringstream aliases(s.aliases);
		for (std::string alias; aliases >> alias;)
			if (alias == key)
				return s.name;
	}
	return nullptr;
}

} // namespace

bool ParseFormats(const std::string& list, std::set<std::string>& formats, std::string& error)
{
	std::istringstream in(list);
	for (std::string name; std::getline(in, name, ',');) {
		const char* known = Lookup(name);
		if (!known) {
			// Names before the unknown one stay in formats. An empty piece, as in "qr,,aztec",
			// matches no alias and fails with an empty error.
			error = name;
			return false;
		}
		formats.insert(known);
	}
	// Names are added to what the set already held, so an empty list fails only when the set came
	// in empty.
	if (formats.empty())
		error = list;
	return !formats.empty();
}

std::string KnownFormats()
{
	std::string names;
	for (const Symbology& s : kSymbologies)
		names += (names.empty() ? "" : ", ") + std::string(s.name);
	return names;
}

} // namespace kxtools
