// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/ManPage.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace kxscan {

namespace {

// Roff takes a backslash as an escape, a leading dot or quote as a request, and '-' as a hyphen.
std::string Escaped(const std::string& text)
{
	// \& is a roff escape of no width. It moves the dot or quote away from the start of the line,
	// where roff would read a request.
	std::string out = !text.empty() && (text[0] == '.' || text[0] == '\'') ? "\\&" : "";
	for (const char c : text)
		out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
	return out;
}

bool IsHeading(const std::string& line)
{
	return line.size() > 1 && line.size() < 24 && std::isupper(static_cast<unsigned char>(line[0]))
	       && line.back() == ':' && line.find('(') == std::string::npos && line.find("  ") == std::string::npos;
}

// A line of spaces gives its full length, so substr(Indent(line)) is then empty and still in
// range.
size_t Indent(const std::string& line)
{
	const size_t n = line.find_first_not_of(' ');
	return n == std::string::npos ? line.size() : n;
}

std::string Upper(std::string s)
{
	for (char& c : s)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	return s;
}

// Description: plain lines are filled, indented ones (pictures of the output) kept as they are.
void Description(const std::vector<std::string>& lines, std::string& out)
{
	bool kept = false;
	out += ".SH DESCRIPTION\n";
	for (const std::string& line : lines) {
		// An empty line ends a kept block, so .fi is written before its .PP.
		const bool indented = Indent(line) >= 2 && !line.empty();
		if (indented != kept)
			out += indented ? ".PP\n.nf\n" : ".fi\n";
		kept = indented;
		out += line.empty() ? ".PP\n" : Escaped(line) + "\n";
	}
	// Without this, a block that runs to the end would leave filling off for the sections that
	// follow.
	if (kept)
		out += ".fi\n";
}

// A section of "  TERM  text" entries; the text goes on in lines indented further, or starts
// there when the term fills its line.
void Section(const std::string& heading, const std::vector<std::string>& lines, std::string& out)
{
	out += ".SH " + Upper(heading.substr(0, heading.size() - 1)) + "\n";
	for (const std::string& line : lines) {
		if (line.empty())
			continue;
		const size_t gap = line.find("  ", 2);
		if (Indent(line) == 2 && gap == std::string::npos) {
			out += ".TP\n.B " + Escaped(line.substr(2)) + "\n";
		} else if (Indent(line) == 2) {
			out += ".TP\n.B " + Escaped(line.substr(2, gap - 2)) + "\n";
			out += Escaped(line.substr(line.find_first_not_of(' ', gap))) + "\n";
		} else {
			out += Escaped(line.substr(Indent(line))) + "\n";
		}
	}
}

} // namespace

std::string ManPage(const std::string& usage, const std::string& version, const std::string& date)
{
	std::vector<std::string> lines;
	std::istringstream in(usage);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	std::string out = ".TH KXSCAN 1 \"" + date + "\" \"kxscan " + version
	                  + "\" \"User Commands\"\n.SH NAME\n"
	                    "kxscan \\- scan pictures, folders and videos for 2\\-D codes with the KXScanCode engine\n"
	                    ".SH SYNOPSIS\n.nf\n";
	size_t i = 0;
	for (; i < lines.size() && !lines[i].empty(); ++i)
		out += Escaped(lines[i].substr(lines[i].rfind("usage: ", 0) == 0 ? 7 : Indent(lines[i]))) + "\n";
	out += ".fi\n";
	std::vector<std::string> body;
	std::string heading;
	for (++i; i <= lines.size(); ++i) {
		if (i < lines.size() && !IsHeading(lines[i])) {
			body.push_back(lines[i]);
			continue;
		}
		if (heading.empty())
			Description(body, out);
		else
			Section(heading, body, out);
		body.clear();
		if (i < lines.size())
			heading = lines[i];
	}
	return out;
}

} // namespace kxscan
