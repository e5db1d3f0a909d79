// SPDX-License-Identifier: Apache-2.0
#include "decode/guard/GuardedRead.h"

#include "decode/guard/LibraryHooks.h"
#include "foundation/Log.h"

#include <atomic>
#include <csetjmp>
#include <exception>

namespace ZXing {
inline namespace kxdecode {

namespace {

struct Frame
{
	sigjmp_buf escape;
	LiveBlocks blocks;
	Frame* outer = nullptr;
	bool tracking = false;
	bool incomplete = false;     // a block could not be recorded
	int initialisers = 0;        // of the library, running on entry
	int uncaught = 0;            // exceptions in flight on entry
	std::exception_ptr handling; // the exception being handled on entry
	const char* assertion = nullptr;
	const char* file = nullptr;
	unsigned line = 0;
};

thread_local Frame* t_innermost = nullptr;
// The storage of the outermost read's record, kept from read to read: a table grown once.
thread_local LiveBlocks t_storage;
thread_local int t_initialisers = 0;
// Guarded reads running in the process: none, and the redirected functions only pass through.
std::atomic<int> g_reads{0};

void Enter(Frame& frame, bool tracking)
{
	frame.outer = t_innermost;
	frame.tracking = tracking;
	frame.initialisers = t_initialisers;
	frame.uncaught = std::uncaught_exceptions();
	frame.handling = std::current_exception();
	if (!frame.outer)
		frame.blocks.swap(t_storage);
	g_reads.fetch_add(1, std::memory_order_relaxed);
	t_innermost = &frame;
}

void Pop(Frame& frame)
{
	t_innermost = frame.outer;
	g_reads.fetch_sub(1, std::memory_order_relaxed);
}

// The outermost read's storage goes back, emptied, for the next one.
void Keep(Frame& frame)
{
	frame.blocks.clear();
	if (!frame.outer)
		frame.blocks.swap(t_storage);
}

// What the read allocated is its caller's now (its result); blocks of an inner read are not
// handed to the outer one, whose code may free them where no redirected function sees it.
void Leave(Frame& frame)
{
	Pop(frame);
	Keep(frame);
}

void Abandon(Frame& frame)
{
	Pop(frame);
	const size_t blocks = frame.blocks.size();
	frame.blocks.releaseAll(ReleaseLibraryBlock);
	Keep(frame);
	const char* notRecorded = frame.incomplete ? ", some not recorded" : "";
	if (frame.file)
		KX_LOGE("vrk zxing-cpp assertion `%s' failed (%s:%u); the read was abandoned, %zu blocks returned%s",
		        frame.assertion, frame.file, frame.line, blocks, notRecorded);
	else
		KX_LOGE("vrk zxing-cpp was handed %s; the read was abandoned, %zu blocks returned%s", frame.assertion, blocks,
		        notRecorded);
}

} // namespace

bool RunGuardedRead(const std::function<void()>& read, bool tracking)
{
	Frame frame;
	if (sigsetjmp(frame.escape, 0) != 0) {
		Abandon(frame);
		return false;
	}
	Enter(frame, tracking);
	try {
		read();
	} catch (...) {
		Leave(frame);
		throw;
	}
	Leave(frame);
	return true;
}

void RecordBlock(void* block, BlockKind kind)
{
	if (g_reads.load(std::memory_order_relaxed) == 0)
		return;
	Frame* frame = t_innermost;
	if (frame && frame->tracking && t_initialisers == frame->initialisers && !frame->blocks.insert(block, kind))
		frame->incomplete = true;
}

void ForgetBlock(void* block)
{
	if (!block || g_reads.load(std::memory_order_relaxed) == 0)
		return;
	for (Frame* frame = t_innermost; frame; frame = frame->outer)
		if (frame->blocks.erase(block))
			return;
}

void BeginInitialiser()
{
	++t_initialisers;
}

void EndInitialiser()
{
	--t_initialisers;
}

void LeaveOnAssertion(const char* assertion, const char* file, unsigned line)
{
	Frame* frame = t_innermost;
	// Not inside an initialiser (its guard would stay taken), nor while an exception unwinds or is
	// handled inside the read (the runtime's record of it would stay behind).
	if (!frame || t_initialisers != frame->initialisers || std::uncaught_exceptions() != frame->uncaught
	    || std::current_exception() != frame->handling)
		return;
	frame->assertion = assertion;
	frame->file = file;
	frame->line = line;
	siglongjmp(frame->escape, 1);
}

void LeaveOnUnsoundInput(const char* what)
{
	LeaveOnAssertion(what, nullptr, 0);
}

} // namespace kxdecode
} // namespace ZXing
