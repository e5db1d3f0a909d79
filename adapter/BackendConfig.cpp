// SPDX-License-Identifier: Apache-2.0
#include "BackendConfig.h"

#include <opencv2/core.hpp>

#include <cstdlib>

namespace pmnn {

namespace {

// The number KX_ADAPTER_THREADS asks for, or 0 when it is unset or not a positive number.
int RequestedThreads()
{
	const char* text = getenv("KX_ADAPTER_THREADS");
	if (text == nullptr || *text == '\0')
		return 0;
	char* end = nullptr;
	long n = strtol(text, &end, 10);
	return (*end == '\0' && n > 0 && n <= 1024) ? int(n) : 0;
}

bool EightBitFromEnvironment(EightBitChoice& choice, std::string& error)
{
	const char* text = getenv("KX_ADAPTER_INT8");
	const std::string name = text == nullptr ? "" : text;
	if (name.empty() || name == "faster")
		choice = EightBitChoice::kFaster;
	else if (name == "all")
		choice = EightBitChoice::kAll;
	else if (name == "none")
		choice = EightBitChoice::kNone;
	else {
		error = "KX_ADAPTER_INT8=" + name + " is not one of faster, all, none";
		return false;
	}
	return true;
}

} // namespace

bool RunsInEightBits(const BackendConfig& config, const std::string& model)
{
	switch (config.eightBit) {
	case EightBitChoice::kAll: return true;
	case EightBitChoice::kNone: return false;
	default: return FasterInEightBits(*config.backend, model);
	}
}

bool ConfigFromEnvironment(BackendConfig& config, std::string& error)
{
	config = BackendConfig();
	const char* text = getenv("KX_ADAPTER_BACKEND");
	const std::string name = text == nullptr ? "" : text;
	if (!name.empty()) {
		config.backend = FindBackend(name);
		if (config.backend == nullptr || !config.backend->available()) {
			error = "KX_ADAPTER_BACKEND=" + name + " is not an available backend (" + AvailableBackendNames() + ")";
			return false;
		}
	}
	if (!EightBitFromEnvironment(config.eightBit, error))
		return false;
	// KX_ADAPTER_THREADS also sets OpenCV's count (process-wide, for the opencv backend). Without
	// it XNNPACK and oneDNN run on the calling thread: both split every layer evenly over their
	// threads and wait for the slowest, so on a shared machine one busy core holds up each layer
	// (docs/benchmarks.md, "The adapter's backends").
	const int threads = RequestedThreads();
	if (threads > 0) {
		cv::setNumThreads(threads);
		config.threads = threads;
	}
	if (config.backend->prepare != nullptr)
		config.backend->prepare(config);
	return true;
}

} // namespace pmnn
