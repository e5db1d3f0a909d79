// SPDX-License-Identifier: Apache-2.0
#include "client/StdoutDiverted.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>

namespace kxtools {

namespace {

// Points a descriptor at another target until finish puts the original back and returns any
// captured text. Buffers are flushed before each switch, so text lands where it belonged when it
// was written.
void FlushAll()
{
	std::cout.flush();
	std::cerr.flush();
	std::fflush(nullptr);
}

// An unnamed temporary file: nothing is left behind, whatever happens.
int CaptureFile()
{
	const char* dir = std::getenv("TMPDIR");
	const int fd = open(dir && *dir ? dir : "/tmp", O_TMPFILE | O_RDWR, 0600);
	if (fd >= 0)
		return fd;
	// Where O_TMPFILE cannot be used, a named file is created and unlinked at once; the open
	// descriptor keeps it usable.
	char path[] = "/tmp/kx-captured-XXXXXX";
	const int named = mkstemp(path);
	if (named >= 0)
		unlink(path);
	return named;
}

std::string ReadAll(int fd)
{
	std::string text;
	char buf[4096];
	// Writing left the shared file offset at the end, so reading must rewind first.
	if (lseek(fd, 0, SEEK_SET) != 0)
		return text;
	for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
		text.append(buf, static_cast<size_t>(n));
	return text;
}

} // namespace

StdoutDiverted::StdoutDiverted(Target target, int fd) : fd_(fd)
{
	FlushAll();
	saved_ = dup(fd_);
	int to = -1;
	if (target == ToStderr)
		to = dup(STDERR_FILENO);
	else if (target == ToNowhere)
		to = open("/dev/null", O_WRONLY);
	else
		to = capture_ = CaptureFile();
	if (saved_ >= 0 && to >= 0)
		dup2(to, fd_);
	if (to >= 0 && to != capture_)
		close(to);
}

std::string StdoutDiverted::finish()
{
	if (saved_ >= 0) {
		FlushAll();
		dup2(saved_, fd_);
		close(saved_);
		// Marking both descriptors as closed makes a second finish harmless: it returns an empty
		// string.
		saved_ = -1;
	}
	std::string text;
	if (capture_ >= 0) {
		text = ReadAll(capture_);
		close(capture_);
		capture_ = -1;
	}
	return text;
}

} // namespace kxtools
