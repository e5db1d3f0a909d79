// SPDX-License-Identifier: Apache-2.0
#pragma once

// kxscan -j: inputs scanned by worker processes, each with an engine of its own (the engine
// serialises the calls of one process). A worker is kxscan started again with the same
// arguments and a socket; it takes a unit of inputs at a time, and kxscan writes the units'
// output in their order, whichever worker finished first.

#include "tools/common/Inputs.h"
#include "tools/kxscan/Options.h"
#include "tools/kxscan/Scanner.h"

#include <functional>
#include <string>
#include <vector>

namespace kxscan {

// Inputs that go to one worker together, in order: one input, or with --stream a whole stream.
using Unit = std::vector<size_t>;
std::vector<Unit> Units(const std::vector<kxtools::Input>& inputs, bool stream);

// The socket of this process when it is a worker, else -1.
int WorkerSocket();
// A worker's life: Init, then the units kxscan sends until it closes the socket; the exit status.
int RunWorker(const Options& options, int socket);

struct UnitResult
{
	Output output;
	Tally tally;
};

struct WorkerCalls
{
	std::function<void(size_t unit, const UnitResult&)> write;  // in the units' order
	std::function<void(size_t finished, size_t unit)> finished; // as each unit ends
};

// Scans the units with `workers` processes made from argv; false, with the reason, when a worker
// could not be started or its engine did not start. A worker that ends while scanning fails its
// unit (each input named with how it ended), and another takes its place.
bool ScanInWorkers(char** argv, const Options& options, int workers, const std::vector<kxtools::Input>& inputs,
                   const std::vector<Unit>& units, const WorkerCalls& calls, std::string& failure);

// What -j N means here: N, or for 0 the cores this process may run on.
int WorkerCount(int jobs);

} // namespace kxscan
