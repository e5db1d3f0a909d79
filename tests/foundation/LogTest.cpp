// SPDX-License-Identifier: Apache-2.0
#include "foundation/Log.h"
#include "KXHostPlatform.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// A property source for the gate rule; an absent name reads as unset.
std::map<std::string, std::string> gProps;

// Copies the value and returns its length, or returns 0 and leaves the buffer untouched when the
// name is absent. An empty value also returns 0 but still writes the terminator. The caller's
// buffer must have room for the text and its terminator.
int FakeGet(const char* name, char* value)
{
	auto it = gProps.find(name);
	if (it == gProps.end())
		return 0;
	strcpy(value, it->second.c_str());
	return static_cast<int>(it->second.size());
}

struct GateCase
{
	const char* debugOn; // nullptr: unset
	const char* userType;
	bool open;
};

void PrintTo(const GateCase& c, std::ostream* os)
{
	*os << "debug.on=" << (c.debugOn ? c.debugOn : "(unset)") << " usertype=" << (c.userType ? c.userType : "(unset)");
}

class GateTruthTable : public ::testing::TestWithParam<GateCase>
{
};

// Runs the command through the shell and collects its standard output in chunks of up to 511
// characters. A failed popen gives an empty string and the exit status is dropped, so a test needs
// at least one check for text that must be present.
std::string RunCommand(const std::string& command)
{
	std::string out;
	FILE* p = popen(command.c_str(), "r");
	if (!p)
		return out;
	char buf[512];
	while (fgets(buf, sizeof(buf), p))
		out += buf;
	pclose(p);
	return out;
}

} // namespace

TEST_P(GateTruthTable, Rule)
{
	const GateCase& c = GetParam();
	// The map is shared by all cases, so a value left from the previous one would make an unset
	// property look set.
	gProps.clear();
	if (c.debugOn)
		gProps["persist.sys.Velta.debug.on"] = c.debugOn;
	if (c.userType)
		gProps["ro.logsystem.usertype"] = c.userType;
	EXPECT_EQ(kx::ComputeDebugGate(FakeGet), c.open);
}

// The gate opens only for a first value of exactly "1" with a second of exactly "3" or "5". The
// "11" and "35" cases fail a rule that compares only a prefix or searches for a digit. Cases are
// named by index, 0 to 11, because test names must be unique and can't be built from empty or null
// values.
INSTANTIATE_TEST_SUITE_P(Log, GateTruthTable,
                         ::testing::Values(GateCase{"1", "3", true}, GateCase{"1", "5", true},
                                           GateCase{"1", "1", false}, GateCase{"1", "4", false},
                                           GateCase{"1", "35", false}, GateCase{"1", "", false},
                                           GateCase{"1", nullptr, false}, GateCase{"11", "3", false},
                                           GateCase{"true", "3", false}, GateCase{"0", "3", false},
                                           GateCase{"", "3", false}, GateCase{nullptr, "5", false}),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return std::to_string(info.index); });

TEST(Log, ClosedGateEvaluatesNothing)
{
	// The test process has no properties, so its gate is closed.
	ASSERT_FALSE(kx::DebugLogEnabled());
	kxtest::LogCapture log;
	int evaluated = 0;
	// The increment is a probe: it stays at 0 only if the closed gate skips the macro's arguments,
	// not just the output.
	KX_LOGD("%d", ++evaluated);
	KX_LOGI("%s() enter", "Process");
	KX_LOGE("input image is null.");
	EXPECT_EQ(evaluated, 0);
	auto messages = log.messages();
	// Info and error messages pass the closed gate, so two remain. The assertion also guards the
	// indexing below; priorities 4 and 6 are Android's info and error levels.
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_EQ(messages[0].priority, 4);
	EXPECT_EQ(messages[0].tag, "KX_SCAN_CODE_LIB_MSG");
	EXPECT_EQ(messages[0].text, "Process() enter");
	EXPECT_EQ(messages[1].priority, 6);
}

TEST(Log, LongMessagesAreKeptWhole)
{
	kxtest::LogCapture log;
	std::string big(5000, 'x');
	KX_LOGI("%s", big.c_str());
	ASSERT_EQ(log.messages().size(), 1u);
	EXPECT_EQ(log.messages()[0].text, big);
}

TEST(Log, FileSinkWritesLogcatLikeLines)
{
	kxtest::TempDir dir;
	std::string path = dir.file("log.txt");
	ASSERT_EQ(KXLogSetSink(KX_LOG_SINK_FILE, path.c_str()), 0);
	KX_LOGE("code detect error");
	// Switching the sink off comes before the read, so the first message must be in the file by
	// now and the next one must not reach it.
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	KX_LOGE("dropped");
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	EXPECT_NE(text.str().find(" E KX_SCAN_CODE_LIB_MSG: code detect error\n"), std::string::npos);
	EXPECT_EQ(text.str().find("dropped"), std::string::npos);
	EXPECT_EQ(KXLogSetSink(KX_LOG_SINK_FILE, "/nonexistent-dir/x/log.txt"), -1);
}

TEST(Log, GateOfAFreshProcessFollowsThePropertiesFile)
{
	struct Case
	{
		const char* properties;
		bool open;
	};
	// The second case shows that a comment line and spaces around the equals sign don't keep the
	// gate shut; the last shows that an empty file leaves it closed.
	const Case cases[] = {
		{"persist.sys.Velta.debug.on=1\nro.logsystem.usertype=3\n", true},
		{"# engineering build\npersist.sys.Velta.debug.on = 1\nro.logsystem.usertype=5\n", true},
		{"persist.sys.Velta.debug.on=1\nro.logsystem.usertype=4\n", false},
		{"persist.sys.Velta.debug.on=true\nro.logsystem.usertype=3\n", false},
		{"", false},
	};
	for (const auto& c : cases) {
		kxtest::TempDir dir;
		std::string props = dir.write("props", c.properties);
		// A new process is needed for each file because the probe reports the gate of a freshly
		// loaded library. The pipe carries only standard output, so 2>&1 is what brings in the
		// messages logged to stderr.
		std::string out = RunCommand("KX_PROPERTIES_FILE='" + props
		                             + "' KX_LOG=stderr " KX_TEST_EMULATOR " '" KX_GATE_PROBE "' 2>&1");
		EXPECT_NE(out.find(c.open ? "gate=1" : "gate=0"), std::string::npos) << c.properties << out;
		// Debug messages and timings appear exactly when the gate is open; info messages always.
		EXPECT_EQ(out.find(" D KX_SCAN_CODE_LIB_MSG: probe debug") != std::string::npos, c.open) << out;
		EXPECT_EQ(out.find("SYNC_DDK_TIME , probe step  : ") != std::string::npos, c.open) << out;
		EXPECT_NE(out.find(" I KX_SCAN_CODE_LIB_MSG: probe info"), std::string::npos) << out;
	}
}

TEST(Log, EnvironmentChoosesTheSinkOfAFreshProcess)
{
	kxtest::TempDir dir;
	std::string path = dir.file("env.log");
	std::string out = RunCommand("KX_LOG='file:" + path + "' " KX_TEST_EMULATOR " '" KX_GATE_PROBE "' 2>&1");
	EXPECT_EQ(out.find("probe info"), std::string::npos);
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	EXPECT_NE(text.str().find("probe info"), std::string::npos);

	out = RunCommand("KX_LOG=none " KX_TEST_EMULATOR " '" KX_GATE_PROBE "' 2>&1");
	EXPECT_EQ(out.find("probe info"), std::string::npos);
	// The gate line proves that the probe ran, so the missing message above isn't just a failed
	// start.
	EXPECT_NE(out.find("gate=0"), std::string::npos);
}
