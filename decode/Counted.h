// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"

#include <cstdint>

namespace ZXing {
inline namespace kxdecode {

// Intrusive use count of the legacy binarizer objects; not atomic, an object graph stays on one thread.
class KX_EXPORT Counted
{
public:
	static constexpr uint32_t DELETED_MARK = 0xDEADF001u;

	Counted() : count_(0) {}
	Counted(const Counted&) : count_(0) {}
	Counted& operator=(const Counted&) { return *this; }
	virtual ~Counted() = default;

	Counted* retain()
	{
		count_++;
		return this;
	}

	void release()
	{
		count_--;
		if (count_ == 0) {
			count_ = DELETED_MARK;
			delete this;
		}
	}

	uint32_t count() const { return count_; }

private:
	uint32_t count_;
};

// A counted pointer: retains on copy and assignment, releases on destruction and reassignment.
template <typename T>
class Ref
{
public:
	T* object_;

	Ref(T* o = nullptr) : object_(nullptr) { reset(o); }
	Ref(const Ref& other) : object_(nullptr) { reset(other.object_); }
	template <class Y>
	Ref(const Ref<Y>& other) : object_(nullptr)
	{
		reset(other.object_);
	}
	~Ref()
	{
		if (object_)
			object_->release();
	}

	void reset(T* o)
	{
		if (o)
			o->retain();
		if (object_)
			object_->release();
		object_ = o;
	}

	Ref& operator=(const Ref& other)
	{
		reset(other.object_);
		return *this;
	}
	template <class Y>
	Ref& operator=(const Ref<Y>& other)
	{
		reset(other.object_);
		return *this;
	}
	Ref& operator=(T* o)
	{
		reset(o);
		return *this;
	}

	T& operator*() const { return *object_; }
	T* operator->() const { return object_; }
	operator T*() const { return object_; }
	bool empty() const { return object_ == nullptr; }
};

} // namespace kxdecode
} // namespace ZXing
