// SPDX-License-Identifier: Apache-2.0
#include "tools/common/Stats.h"

#include <algorithm>
#include <cmath>

namespace kxtools {

// Computes the median and nearest-rank percentile of lists taken by value, so that sorting leaves
// the caller's order alone, and quotes the CSV fields that need it.
double Median(std::vector<double> v)
{
	if (v.empty())
		return 0;
	std::sort(v.begin(), v.end());
	const size_t n = v.size();
	return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Percentile(std::vector<double> v, double p)
{
	if (v.empty())
		return 0;
	std::sort(v.begin(), v.end());
	// For 10 values and p = 95, 9.5 rounds up to rank 10, the last value; the clamp below turns
	// the rank 0 of p = 0 into 1.
	const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
	return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

std::string CsvField(const std::string& field)
{
	if (field.find_first_of(",\"\n\r") == std::string::npos)
		return field;
	std::string out = "\"";
	for (char c : field)
		out += c == '"' ? std::string("\"\"") : std::string(1, c);
	return out + "\"";
}

} // namespace kxtools
