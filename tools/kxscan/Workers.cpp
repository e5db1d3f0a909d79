// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Workers.h"

#include "tools/kxscan/Report.h"
#include "tools/kxscan/Wire.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Spreads units of inputs over child processes and brings their results back in unit order. On the
// parent's side ScanInWorkers runs a Pool, which starts the children, gives each one unit at a
// time and polls their sockets. On the child's side RunWorker announces itself with "ready", then
// answers each job with "done" until the stream ends. Fields carry no names on the wire, so each
// pair of functions that writes and reads a message must keep the same order.
extern char** environ;

using namespace kxtools;

namespace kxscan {

namespace {

const char* const kWorkerVariable = "KXSCAN_WORKER";
constexpr int kWorkerFd = 3;

// Six fields per input, in the order TakeInput reads them; a change here needs the same change
// there.
void AddInput(Message& m, const Input& in)
{
	m.add(static_cast<int64_t>(in.kind)).add(in.fromFolder ? 1 : 0).add(static_cast<int64_t>(in.argument));
	m.add(in.path).add(in.label).add(in.problem);
}

Input TakeInput(Message& m)
{
	Input in;
	const int64_t kind = m.number();
	// A number outside 0..EmptyFolder becomes Unreadable, so the cast never makes a kind beyond
	// that range.
	in.kind = kind >= 0 && kind <= static_cast<int64_t>(InputKind::EmptyFolder) ? static_cast<InputKind>(kind)
	                                                                            : InputKind::Unreadable;
	in.fromFolder = m.number() != 0;
	// Clamped before the cast, since -1 would turn into a huge size_t.
	in.argument = static_cast<size_t>(std::max<int64_t>(0, m.number()));
	in.path = m.text();
	in.label = m.text();
	in.problem = m.text();
	return in;
}

// The unit number is sent back so that Pool::handle can check it against the one the worker was
// given.
Message Done(int64_t unit, const Scanner& s)
{
	Message m;
	m.add("done").add(unit).add(s.tally.images).add(s.tally.symbols).add(s.tally.undecoded);
	m.add(s.tally.missing ? 1 : 0).add(s.tally.failed ? 1 : 0).add(s.output.out).add(s.output.err);
	return m;
}

// Starts after the kind and the unit number, which handle() has already taken. It checks nothing
// itself: the caller must look at m.ok() before using the result.
UnitResult TakeResult(Message& m)
{
	UnitResult r;
	r.tally.images = static_cast<int>(m.number());
	r.tally.symbols = static_cast<int>(m.number());
	r.tally.undecoded = static_cast<int>(m.number());
	r.tally.missing = m.number() != 0;
	r.tally.failed = m.number() != 0;
	r.output.out = m.text();
	r.output.err = m.text();
	return r;
}

std::string Ended(int status)
{
	if (WIFEXITED(status))
		return "exit status " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return "killed by signal " + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status));
	return "ended";
}

// Blocks until the child has ended; a signal that interrupts the wait only starts it again.
int Reap(pid_t pid)
{
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	return status;
}

// This process's environment, with the variable that makes a worker.
std::vector<std::string> WorkerEnvironment()
{
	std::vector<std::string> env;
	// The "=" is part of the comparison, so a variable whose name merely begins the same way is
	// kept. An inherited setting is dropped, leaving a single entry for getenv to find.
	const std::string mark = std::string(kWorkerVariable) + "=";
	for (char** e = environ; *e; ++e)
		if (std::strncmp(*e, mark.c_str(), mark.size()) != 0)
			env.emplace_back(*e);
	env.push_back(mark + std::to_string(kWorkerFd));
	return env;
}

// A child process and what it is doing. A socket of -1 means there is no process in this slot, and
// run() and the destructor skip it.
struct Worker
{
	pid_t pid = -1;
	int socket = -1;
	bool ready = false;
	long unit = -1; // the unit it is scanning, -1 for none
};

class Pool
{
public:
	Pool(char** argv, const Options& options, const std::vector<Input>& inputs, const std::vector<Unit>& units,
	     const WorkerCalls& calls)
		: argv_(argv), options_(options), inputs_(inputs), units_(units), calls_(calls), results_(units.size())
	{
		// These pointers go into the strings of environment_, which is const and declared before
		// envp_, so it is already built here and its strings never move.
		for (const std::string& e : environment_)
			envp_.push_back(const_cast<char*>(e.c_str()));
		envp_.push_back(nullptr);
	}
	~Pool();
	Pool(const Pool&) = delete;
	Pool& operator=(const Pool&) = delete;

	bool run(int count);
	const std::string& failure() const { return failure_; }

private:
	bool start(Worker& w);
	void next(Worker& w);
	bool handle(Worker& w);
	bool lost(Worker& w);
	void deliver(size_t unit, UnitResult result);

	char** argv_;
	// The references are to the caller's objects, which must outlive the pool.
	const Options& options_;
	const std::vector<Input>& inputs_;
	const std::vector<Unit>& units_;
	const WorkerCalls& calls_;
	const std::vector<std::string> environment_ = WorkerEnvironment();
	std::vector<char*> envp_;
	std::vector<Worker> workers_;
	// Null until the unit is delivered, and null again once it is written.
	std::vector<std::unique_ptr<UnitResult>> results_;
	// The next unit to hand out, the number delivered, and the next unit to write; written_ <=
	// finished_ <= assigned_.
	size_t assigned_ = 0, finished_ = 0, written_ = 0;
	std::string failure_;
};

// Closing comes before the wait: a worker idle in receive() would otherwise never end, and Reap
// would block.
Pool::~Pool()
{
	for (Worker& w : workers_)
		if (w.socket >= 0) {
			close(w.socket); // its worker reads the end of the stream and goes
			if (!failure_.empty())
				kill(w.pid, SIGTERM); // the run is over: no unit of it is wanted any more
			Reap(w.pid);
		}
}

// kxscan again, with the same arguments, on one end of a socket pair.
bool Pool::start(Worker& w)
{
	int pair[2];
	// Close-on-exec keeps these ends out of the other workers. A copy held by one of them would
	// keep the stream open after this process closed its own.
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
		failure_ = std::string("cannot start a worker: ") + std::strerror(errno);
		return false;
	}
	// Above the worker's own number, so that moving it there clears close-on-exec.
	const int child = fcntl(pair[1], F_DUPFD_CLOEXEC, kWorkerFd + 1);
	close(pair[1]);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, child, kWorkerFd);
	const int rc = child < 0 ? errno : posix_spawn(&w.pid, "/proc/self/exe", &actions, nullptr, argv_, envp_.data());
	posix_spawn_file_actions_destroy(&actions);
	// With this copy left open, the parent would never read an end of stream when the worker dies.
	if (child >= 0)
		close(child);
	// posix_spawn returns its error number, so the message comes from rc.
	if (rc != 0) {
		close(pair[0]);
		failure_ = std::string("cannot start a worker: ") + std::strerror(rc);
		return false;
	}
	w.socket = pair[0];
	return true;
}

// The next unit, or when none is left the end of the stream, which lets the worker go.
void Pool::next(Worker& w)
{
	if (assigned_ >= units_.size()) {
		// Only the sending side is shut, so the worker's exit can still be seen here as the end of
		// its stream.
		shutdown(w.socket, SHUT_WR);
		return;
	}
	Message job;
	// The unit's number, its count of inputs, then the inputs: a unit of 3 makes 2 + 3 * 6 = 20
	// fields.
	job.add(static_cast<int64_t>(assigned_)).add(static_cast<int64_t>(units_[assigned_].size()));
	for (const size_t n : units_[assigned_])
		AddInput(job, inputs_[n]);
	w.unit = static_cast<long>(assigned_++);
	job.send(w.socket); // a worker that is gone is found by its end of stream
}

// Takes one message and returns false when the whole run must stop. "ready" counts once, and
// "done" only for the unit the worker holds; anything else ends the worker.
bool Pool::handle(Worker& w)
{
	Message m;
	if (!m.receive(w.socket))
		return lost(w);
	const std::string kind = m.text();
	if (kind == "ready" && !w.ready) {
		const int64_t ret = m.number();
		const std::string why = m.text();
		if (ret != 0) {
			failure_ = why;
			return false;
		}
		w.ready = true;
		next(w);
		return true;
	}
	if (kind == "done" && w.unit >= 0 && m.number() == w.unit) {
		UnitResult result = TakeResult(m);
		if (m.ok()) {
			const size_t unit = static_cast<size_t>(w.unit);
			// Cleared before next(), which may have no unit left to give; the worker's later exit
			// then fails no unit.
			w.unit = -1;
			deliver(unit, std::move(result));
			next(w);
			return true;
		}
	}
	kill(w.pid, SIGKILL); // it does not speak the protocol
	return lost(w);
}

// A worker ended: the unit it had fails, and another worker takes its place while units are left.
bool Pool::lost(Worker& w)
{
	close(w.socket);
	w.socket = -1;
	const std::string how = Ended(Reap(w.pid));
	// This ends the run, because replacing such a worker assigns no unit and could repeat without
	// end.
	if (!w.ready) {
		failure_ = "a worker ended before its engine started (" + how + ")";
		return false;
	}
	if (w.unit >= 0) {
		UnitResult r;
		for (const size_t n : units_[static_cast<size_t>(w.unit)]) {
			const std::string why = "the worker reading it ended (" + how + ")";
			r.output.err += "kxscan: " + inputs_[n].path + ": " + why + "\n";
			if (options_.json)
				r.output.out += ErrorJson(inputs_[n].path, why) + "\n";
		}
		// The failed unit is delivered like a finished one, so that writing can move past it; it
		// is not tried again.
		r.tally.failed = true;
		deliver(static_cast<size_t>(w.unit), std::move(r));
	}
	w = Worker();
	return assigned_ >= units_.size() || start(w);
}

// Holds results back until all earlier units are written. If units finish as 2, 0, 1, the first
// call writes nothing, the second writes 0, and the third writes 1 and 2.
void Pool::deliver(size_t unit, UnitResult result)
{
	results_[unit] = std::make_unique<UnitResult>(std::move(result));
	calls_.finished(++finished_, unit);
	for (; written_ < units_.size() && results_[written_]; ++written_) {
		calls_.write(written_, *results_[written_]);
		results_[written_].reset();
	}
}

bool Pool::run(int count)
{
	// Sized once, before the loop, as owners keeps pointers into this vector.
	workers_.resize(static_cast<size_t>(count));
	for (Worker& w : workers_)
		if (!start(w))
			return false;
	while (written_ < units_.size()) {
		std::vector<pollfd> fds;
		std::vector<Worker*> owners;
		for (Worker& w : workers_)
			if (w.socket >= 0) {
				fds.push_back({w.socket, POLLIN, 0});
				owners.push_back(&w);
			}
		// A poll of no descriptors without a timeout would never return.
		if (fds.empty()) {
			failure_ = "no worker is left";
			return false;
		}
		// After an interruption the revents are still 0, so the loop below does nothing and the
		// wait starts over.
		if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
			failure_ = std::string("cannot wait for the workers: ") + std::strerror(errno);
			return false;
		}
		for (size_t k = 0; k < fds.size(); ++k)
			if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) && !handle(*owners[k]))
				return false;
	}
	return true;
}

} // namespace

// With stream, only neighbours of the same source are joined: sources A, A, B, A give {0, 1}, {2},
// {3}.
std::vector<Unit> Units(const std::vector<Input>& inputs, bool stream)
{
	std::vector<Unit> units;
	std::string last;
	for (size_t n = 0; n < inputs.size(); ++n) {
		const std::string source = stream ? StreamSource(inputs[n]) : std::string();
		if (stream && !units.empty() && source == last)
			units.back().push_back(n);
		else
			units.push_back({n});
		last = source;
	}
	return units;
}

int WorkerSocket()
{
	const char* value = std::getenv(kWorkerVariable);
	return value && std::strcmp(value, std::to_string(kWorkerFd).c_str()) == 0 ? kWorkerFd : -1;
}

int RunWorker(const Options& options, int socket)
{
	// Processes started from here must not take themselves for workers.
	unsetenv(kWorkerVariable);
	dup2(STDERR_FILENO, STDOUT_FILENO); // results go through the socket alone
	if (!std::getenv("KX_ADAPTER_THREADS"))
		cv::setNumThreads(1); // a worker a core
	ShowCodecWarnings(options.verbose);
	EngineSession engine(options.verbose);
	// Sent even when the engine did not start, so that the parent gets the reason before this
	// process exits.
	if (!Message().add("ready").add(engine.initResult()).add(engine.initFailure()).send(socket)
	    || engine.initResult() != 0)
		return 2;
	Scanner scanner(options, engine);
	StreamSteps steps(options.stream);
	for (Message job; job.receive(socket);) {
		const int64_t unit = job.number(), count = job.number();
		std::vector<Input> inputs;
		// The ok() test stops a count larger than the fields that really came.
		for (int64_t k = 0; k < count && job.ok(); ++k)
			inputs.push_back(TakeInput(job));
		if (!job.ok())
			return 2;
		steps.restart();
		for (const Input& in : inputs)
			scanner.scanInput(in, steps);
		if (!Done(unit, scanner).send(socket))
			return 2;
		// Emptied after each answer, so the next one carries its own unit's figures and output
		// only.
		scanner.tally = Tally();
		scanner.output = Output();
	}
	return 0;
}

// The pool's destructor runs before this returns, so no worker outlives the call. failure is set
// only when the result is false.
bool ScanInWorkers(char** argv, const Options& options, int workers, const std::vector<Input>& inputs,
                   const std::vector<Unit>& units, const WorkerCalls& calls, std::string& failure)
{
	Pool pool(argv, options, inputs, units, calls);
	if (pool.run(workers))
		return true;
	failure = pool.failure();
	return false;
}

// The affinity mask comes first: a process bound to 2 of 8 cores gets 2. If that call fails, the
// online cores are counted, with at least 1.
int WorkerCount(int jobs)
{
	if (jobs > 0)
		return jobs;
	cpu_set_t cpus;
	CPU_ZERO(&cpus);
	const int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
	return n > 0 ? n : std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace kxscan
