// SPDX-License-Identifier: Apache-2.0
#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every array form is replaced together, so that allocation and release always pair.
namespace {
std::atomic<size_t> failingSize{0};
}

void kxtest::FailNothrowArrayAllocationsOf(size_t bytes)
{
	failingSize.store(bytes);
}

void* operator new[](size_t size)
{
	void* p = malloc(size ? size : 1);
	if (!p)
		throw std::bad_alloc();
	return p;
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
	if (size != 0 && size == failingSize.load())
		return nullptr;
	return malloc(size ? size : 1);
}

void operator delete[](void* p) noexcept
{
	free(p);
}

void operator delete[](void* p, size_t) noexcept
{
	free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
	free(p);
}
