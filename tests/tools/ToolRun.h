// SPDX-License-Identifier: Apache-2.0
#pragma once

// Runs a tool as a separate program and collects what it wrote.

#include <string>
#include <vector>

namespace kxtest {

// What samples/MakeSample.cpp writes into the code when given no text (the sample the tools read).
inline const std::string kSampleText = "Hello from KXScanCode! This QR code was drawn by samples/MakeSample.cpp.";

struct ToolRun
{
	int status = -1; // exit status, -1 when it did not exit normally
	std::string out, err;
	std::vector<std::string> lines() const; // of out
};

// environment: "NAME=value" settings for the program, or empty; input: the file its standard
// input reads (empty: none).
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& environment = "",
                const std::string& input = "");

} // namespace kxtest
