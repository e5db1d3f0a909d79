// SPDX-License-Identifier: Apache-2.0
#include "platform/PlatformLog.h"
#include "KXHostPlatform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#ifdef __ANDROID__
#include <android/log.h>
#else
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#endif

namespace kx::platform {

#ifdef __ANDROID__

// Sends formatted messages to the Android log, or on other platforms to one process-wide sink:
// stderr, a file, a host callback or nothing. There LogPrint formats first, then takes the sink's
// lock, lets KX_LOG choose the sink if nothing has been configured yet, and delivers the message.
// KXLogSetSink and KXLogSetCallback change the same sink under the same lock and mark it
// configured, which ends any use of the environment. On Android both setters have no effect.
int LogPrint(int priority, const char* tag, const char* fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	int n = __android_log_vprint(priority, tag, fmt, args);
	va_end(args);
	return n;
}

#else

namespace {

struct Sink
{
	std::mutex lock;
	bool configured = false;
	int kind = KX_LOG_SINK_STDERR;
	FILE* file = nullptr;
	KXLogCallback callback = nullptr;
	void* user = nullptr;

	void closeFile()
	{
		if (file)
			fclose(file);
		file = nullptr;
	}

	// Opens the new file before closing the old one, so a null or unopenable path returns false
	// and leaves the current sink working.
	bool openFile(const char* path)
	{
		FILE* f = path ? fopen(path, "a") : nullptr;
		if (!f)
			return false;
		closeFile();
		file = f;
		return true;
	}

	// Called with the lock held: the environment decides until the host does.
	void configureFromEnvironment()
	{
		if (configured)
			return;
		// Set before the variable is read, so KX_LOG is examined at most once. An unset or unknown
		// value, or a file that cannot be opened, leaves stderr in use.
		configured = true;
		const char* env = getenv("KX_LOG");
		if (!env)
			return;
		if (strcmp(env, "none") == 0)
			kind = KX_LOG_SINK_NONE;
		else if (strncmp(env, "file:", 5) == 0 && openFile(env + 5))
			kind = KX_LOG_SINK_FILE;
	}
};

Sink& TheSink()
{
	static Sink* sink = new Sink; // never destroyed: messages may come from static destructors
	return *sink;
}

char PriorityLetter(int priority)
{
	switch (priority) {
	case LOG_DEBUG: return 'D';
	case LOG_INFO: return 'I';
	case LOG_ERROR: return 'E';
	default: return '?';
	}
}

void WriteLine(FILE* out, int priority, const char* tag, const char* message)
{
	struct timeval tv;
	gettimeofday(&tv, nullptr);
	struct tm local;
	localtime_r(&tv.tv_sec, &local);
	char stamp[32];
	strftime(stamp, sizeof(stamp), "%m-%d %H:%M:%S", &local);
	fprintf(out, "%s.%03d %5d %5d %c %s: %s\n", stamp, static_cast<int>(tv.tv_usec / 1000), static_cast<int>(getpid()),
	        static_cast<int>(syscall(SYS_gettid)), PriorityLetter(priority), tag, message);
	fflush(out);
}

} // namespace

int LogPrint(int priority, const char* tag, const char* fmt, ...)
{
	char stackBuffer[1024];
	std::string heapBuffer;
	const char* message = stackBuffer;

	va_list args;
	va_start(args, fmt);
	va_list again;
	// The first vsnprintf consumes args, so the second pass for a long message needs its own copy.
	va_copy(again, args);
	int n = vsnprintf(stackBuffer, sizeof(stackBuffer), fmt, args);
	va_end(args);
	// n excludes the terminating zero: 1023 characters still fit the stack buffer, while 1024 need
	// a heap buffer of 1025 bytes.
	if (n >= static_cast<int>(sizeof(stackBuffer))) {
		heapBuffer.resize(static_cast<size_t>(n) + 1);
		vsnprintf(heapBuffer.data(), heapBuffer.size(), fmt, again);
		message = heapBuffer.c_str();
	}
	va_end(again);
	if (n < 0)
		return n;

	Sink& sink = TheSink();
	// Held until the message is delivered, so lines from several threads do not mix and a setter
	// cannot close the file during a write. The mutex is not recursive: a callback must not log or
	// change the sink.
	std::lock_guard<std::mutex> guard(sink.lock);
	sink.configureFromEnvironment();
	switch (sink.kind) {
	case KX_LOG_SINK_NONE: break;
	case KX_LOG_SINK_FILE: WriteLine(sink.file, priority, tag, message); break;
	case KX_LOG_SINK_CALLBACK: sink.callback(priority, tag, message, sink.user); break;
	default: WriteLine(stderr, priority, tag, message); break;
	}
	return n;
}

#endif

} // namespace kx::platform

extern "C" int KXLogSetSink(int kind, const char* path)
{
#ifdef __ANDROID__
	(void)kind;
	(void)path;
	return 0;
#else
	using namespace kx::platform;
	Sink& sink = TheSink();
	std::lock_guard<std::mutex> guard(sink.lock);
	switch (kind) {
	case KX_LOG_SINK_FILE:
		if (!sink.openFile(path))
			return -1;
		break;
	case KX_LOG_SINK_STDERR:
	case KX_LOG_SINK_NONE: sink.closeFile(); break;
	default: return -1; // a callback is set through KXLogSetCallback
	}
	// Reached only on success. The -1 returns above leave the previous sink fully in place.
	sink.configured = true;
	sink.kind = kind;
	sink.callback = nullptr;
	return 0;
#endif
}

extern "C" void KXLogSetCallback(KXLogCallback cb, void* user)
{
#ifdef __ANDROID__
	(void)cb;
	(void)user;
#else
	using namespace kx::platform;
	Sink& sink = TheSink();
	std::lock_guard<std::mutex> guard(sink.lock);
	sink.closeFile();
	sink.configured = true;
	// A null callback sends messages back to stderr.
	sink.kind = cb ? KX_LOG_SINK_CALLBACK : KX_LOG_SINK_STDERR;
	sink.callback = cb;
	sink.user = user;
#endif
}
