// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "decode/Counted.h"

#include <vector>

namespace ZXing {
inline namespace kxdecode {

// A counted sequence whose length is fixed at creation; elements start at zero.
template <typename T>
class Array : public Counted
{
public:
	std::vector<T> values_;

	Array() = default;
	explicit Array(int n) : values_(n > 0 ? n : 0, T()) {}
	Array(const T* ts, int n) : values_(ts, ts + (n > 0 ? n : 0)) {}

	T& operator[](int i) { return values_[i]; }
	const T& operator[](int i) const { return values_[i]; }
	int size() const { return static_cast<int>(values_.size()); }
	std::vector<T>& values() { return values_; }
	const std::vector<T>& values() const { return values_; }
};

// A handle held by value that retains and releases an Array; its own count is not used.
template <typename T>
class ArrayRef : public Counted
{
public:
	Array<T>* array_;

	ArrayRef() : array_(nullptr) {}
	explicit ArrayRef(int n) : array_(nullptr) { reset(new Array<T>(n)); }
	ArrayRef(const T* ts, int n) : array_(nullptr) { reset(new Array<T>(ts, n)); }
	explicit ArrayRef(Array<T>* a) : array_(nullptr) { reset(a); }
	ArrayRef(const ArrayRef& other) : Counted(), array_(nullptr) { reset(other.array_); }
	~ArrayRef() override
	{
		if (array_)
			array_->release();
	}

	void reset(Array<T>* a)
	{
		if (a)
			a->retain();
		if (array_)
			array_->release();
		array_ = a;
	}

	ArrayRef& operator=(const ArrayRef& other)
	{
		reset(other.array_);
		return *this;
	}
	ArrayRef& operator=(Array<T>* a)
	{
		reset(a);
		return *this;
	}

	T& operator[](int i) const { return (*array_)[i]; }
	int size() const { return array_ ? array_->size() : 0; }
	bool empty() const { return array_ == nullptr; }
	T* data() const { return array_ && !array_->values_.empty() ? array_->values_.data() : nullptr; }
	Array<T>* operator->() const { return array_; }
	Array<T>& operator*() const { return *array_; }
};

} // namespace kxdecode
} // namespace ZXing
