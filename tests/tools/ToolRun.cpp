// SPDX-License-Identifier: Apache-2.0
#include "ToolRun.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace kxtest {

namespace {

// Runs a program through the shell and returns its exit status with both output streams. Each word
// goes in single quotes, with a quote inside it closed, escaped and reopened, so the shell expands
// nothing. The streams are written to files in a temporary directory and read back after the
// program ends, so the directory must outlive both reads.
std::string Quoted(const std::string& arg)
{
	std::string out = "'";
	for (char c : arg)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

std::string Slurp(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::vector<std::string> ToolRun::lines() const
{
	std::vector<std::string> list;
	std::istringstream in(out);
	for (std::string line; std::getline(in, line);)
		list.push_back(line);
	return list;
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& environment,
                const std::string& input)
{
	TempDir dir;
	std::string command = (environment.empty() ? "" : "env " + Quoted(environment) + " ") + Quoted(program);
	for (const std::string& a : args)
		command += " " + Quoted(a);
	command += " >" + Quoted(dir.file("out")) + " 2>" + Quoted(dir.file("err")) + " <"
	           + Quoted(input.empty() ? "/dev/null" : input);
	ToolRun run;
	const int raw = std::system(command.c_str());
	// A raw value of -1 means system itself failed, so it is not decoded as a wait status.
	run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	run.out = Slurp(dir.file("out"));
	run.err = Slurp(dir.file("err"));
	return run;
}

} // namespace kxtest
