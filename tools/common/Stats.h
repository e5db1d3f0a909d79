// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the tools' reports share: figures of a list of times, and fields of a CSV line.

#include <string>
#include <vector>

namespace kxtools {

// The median (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

// The p-th percentile by the nearest rank; 0 for none.
double Percentile(std::vector<double> values, double p);

// A CSV field: as it is, or quoted with its quotes doubled when it holds a comma, quote or line break.
std::string CsvField(const std::string& field);

} // namespace kxtools
