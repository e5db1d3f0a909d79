// SPDX-License-Identifier: Apache-2.0
// Linked against the test adapter built without NNModelRun.
#include "AdapterFixture.h"

#include "inference/ClassityUnit.h"

#include <dlfcn.h>

using NoSymTest = AdapterFixture;

// Runs a classifier against an adapter that lacks NNModelRun and checks that loading and unloading
// still succeed while the runs fail with -1.
TEST_F(NoSymTest, MissingRunFunctionFailsTheRunOnly)
{
	// Stops the test if the function is linked in after all, since the failures below would then
	// mean nothing.
	ASSERT_EQ(dlsym(RTLD_DEFAULT, "NNModelRun"), nullptr);
	std::unique_ptr<CodeClassityBase> unit(GetCodeClassityBase());
	ASSERT_EQ(unit->LoadModel(), 0);
	std::vector<float> input(96 * 96), output(6);
	for (int i = 0; i < 2; ++i)
		EXPECT_EQ(unit->Process(input.data(), output.data(), 6), -1);
	int symbolFailures = 0;
	for (const auto& m : log.messages())
		symbolFailures += m.priority == 6 && m.text.rfind("invoke(), failed to load sym NNModelRun : ", 0) == 0;
	// One line per Process call.
	EXPECT_EQ(symbolFailures, 2);
	EXPECT_EQ(log.count(6, "NpuNetwork::NNModelRun run failed, ret is -1 \n"), 2);
	EXPECT_EQ(log.count(6, "Do CodeClassification failed"), 2);
	EXPECT_EQ(unit->UnloadModel(), 0);
	EXPECT_EQ(kxtest::adapter::LiveTensors(), 0);
}
