// SPDX-License-Identifier: Apache-2.0
#include "inference/ModelLoader.h"

#include <cstdio>

// Measures a file and reads a known number of its bytes into a caller's buffer. A length of 0
// stands for a null path, a failed open or seek, and an empty file alike.
int64_t GetFileLength(const char* path)
{
	if (!path)
		return 0;
	FILE* file = fopen(path, "rb");
	if (!file) {
		printf("open file %s failed\n", path);
		return 0;
	}
	int64_t length = 0;
	if (fseek(file, 0, SEEK_END) == 0) {
		long end = ftell(file);
		length = end > 0 ? end : 0;
	}
	fclose(file);
	return length;
}

int32_t ReadFile(const char* path, void* buffer, int32_t len)
{
	if (!path || !buffer || len <= 0) {
		printf("invalid file name: %p buf: %p size: %d\n", static_cast<const void*>(path), buffer, len);
		return -1;
	}
	FILE* file = fopen(path, "rb");
	if (!file) {
		printf("open file %s failed\n", path);
		return -1;
	}
	auto* bytes = static_cast<unsigned char*>(buffer);
	size_t total = 0;
	for (;;) {
		// Asks only for what is missing: if 6 of 10 bytes arrive, the next pass requests 4 at
		// offset 6.
		size_t got = fread(bytes + total, 1, size_t(len) - total, file);
		total += got;
		if (total == size_t(len)) {
			printf("read %s success!\n", path);
			fclose(file);
			return 0;
		}
		printf("Error: read %lu, but want to read: %d\n", static_cast<unsigned long>(total), len);
		long position = ftell(file);
		if (position < 0 || size_t(position) != total)
			printf("Error: read: %zu pos: %zu", total, static_cast<size_t>(position));
		// Only a read without progress gives up; bytes already read stay in buffer.
		if (got == 0) {
			fclose(file);
			return -1;
		}
	}
}
