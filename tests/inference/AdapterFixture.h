// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "inference/LibWrapper.h"
#include "inference/ModelLoader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "testadapter/TestAdapter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// A staged vendor root holding the test adapter and the four model files, and an engine wrapper
// for it registered with model loading.
class AdapterFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		kxtest::adapter::Reset();
		kxtest::adapter::StageVendorRoot(root.path(), true);
		setenv("KX_VENDOR_ROOT", root.path().c_str(), 1);
		libraryPath = root.path() + "/lib64/libPmNNAdapter.so";
		wrapper = std::make_shared<pm::LibWrapper>(libraryPath.c_str());
		SetEngineLibWrapperSlot(&wrapper);
	}

	void TearDown() override
	{
		SetEngineLibWrapperSlot(nullptr);
		unsetenv("KX_VENDOR_ROOT");
		kxtest::adapter::Reset();
	}

	std::string ModelPath(const char* file) const { return root.path() + "/etc/KXscanCode/" + file; }
	int Calls(const char* function) const { return kxtest::adapter::CallCount(function); }

	kxtest::TempDir root;
	std::string libraryPath;
	std::shared_ptr<pm::LibWrapper> wrapper;
	kxtest::LogCapture log;
};
