// SPDX-License-Identifier: Apache-2.0
#include "decode/AbortGuard.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace ZXing {
inline namespace kxdecode {

namespace {

thread_local sigjmp_buf* t_escape = nullptr;
struct sigaction g_previous = {};

void OnAbort(int sig, siginfo_t* info, void* context)
{
	if (sigjmp_buf* escape = t_escape) {
		t_escape = nullptr;
		siglongjmp(*escape, 1);
	}
	// Not a guarded read: behave as if this handler had never been installed.
	if (g_previous.sa_flags & SA_SIGINFO) {
		g_previous.sa_sigaction(sig, info, context);
	} else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
		g_previous.sa_handler(sig);
	} else if (g_previous.sa_handler == SIG_DFL) {
		(void)signal(sig, SIG_DFL);
		(void)raise(sig); // delivered when this handler returns
	}
}

void InstallOnce()
{
	static std::once_flag once;
	std::call_once(once, [] {
		struct sigaction action = {};
		action.sa_sigaction = OnAbort;
		action.sa_flags = SA_SIGINFO | SA_ONSTACK;
		sigemptyset(&action.sa_mask);
		sigaction(SIGABRT, &action, &g_previous);
	});
}

} // namespace

bool CatchAbort(const std::function<void()>& read)
{
	InstallOnce();
	sigjmp_buf* const outer = t_escape;
	sigjmp_buf escape;
	// The saved mask is restored on the jump: SIGABRT is blocked inside the handler.
	if (sigsetjmp(escape, 1) != 0) {
		t_escape = outer;
		return false;
	}
	t_escape = &escape;
	try {
		read();
	} catch (...) {
		t_escape = outer;
		throw;
	}
	t_escape = outer;
	return true;
}

} // namespace kxdecode
} // namespace ZXing
