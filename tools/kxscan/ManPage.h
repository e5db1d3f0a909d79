// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace kxscan {

// The help text as a manual page in roff (man(7)): its usage lines become the synopsis, what
// comes before the first "Heading:" line the description (indented lines kept as they are), and
// each heading a section whose "  TERM  text" entries become tagged paragraphs. date is the
// page's, YYYY-MM-DD.
std::string ManPage(const std::string& usage, const std::string& version, const std::string& date);

} // namespace kxscan
