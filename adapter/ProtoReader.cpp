// SPDX-License-Identifier: Apache-2.0
#include "ProtoReader.h"

#include "LittleEndian.h"

#include <cstring>

namespace pmnn {

namespace {

// Decodes the protobuf wire format by moving one pointer forward over bytes it borrows. A caller
// alternates next(), which reads a key and keeps its field number and wire type, with one value
// method or skip(), which must consume that value before the next key can be read. A nested
// message gets its own reader over its byte range, sharing the origin for offsets and the error
// string with its parent. Failures go through report(), which keeps the first one and returns
// false.
enum Wire : uint32_t
{
	kVarint = 0,
	kFixed64 = 1,
	kLength = 2,
	kFixed32 = 5
};
// Protobuf field numbers have at most 29 bits.
constexpr uint64_t kMaxFieldNumber = 0x1fffffff;

// Null on success, else why not.
const char* ReadVarint(const uint8_t*& p, const uint8_t* end, uint64_t& v)
{
	v = 0;
	// Seven bits per byte, lowest group first: AC 02 gives 0x2c + (2 << 7) = 300. Shifts 0 to 63
	// in steps of 7 allow ten bytes.
	for (int shift = 0; shift < 64; shift += 7) {
		if (p == end)
			return "a varint runs past the end";
		const uint8_t b = *p++;
		v |= uint64_t(b & 0x7f) << shift;
		if ((b & 0x80) == 0)
			return nullptr;
	}
	return "a varint is longer than ten bytes";
}

float FloatFromBits(uint32_t bits)
{
	float f;
	// Copies the bit pattern, as a cast of the pointer would break the aliasing rules: 0x3f800000
	// becomes 1.0.
	memcpy(&f, &bits, sizeof f);
	return f;
}

} // namespace

ProtoReader::ProtoReader(const uint8_t* data, size_t size, const ProtoMessage& type, std::string& error)
	: ProtoReader(data, data, size, type, &error)
{}

ProtoReader::ProtoReader(const uint8_t* origin, const uint8_t* data, size_t size, const ProtoMessage& type,
                         std::string* error)
	: origin_(origin), begin_(data), p_(data), end_(data + size), type_(&type), error_(error)
{}

bool ProtoReader::report(const uint8_t* at, bool named, const std::string& why) const
{
	// An error already present wins, so the caller's string must be empty at the start or no
	// reason is recorded.
	if (!error_->empty())
		return false;
	std::string where = type_->name;
	if (named) {
		const char* name = nullptr;
		for (size_t i = 0; i < type_->count; ++i)
			if (type_->fields[i].number == field_)
				name = type_->fields[i].name;
		where += name != nullptr ? std::string(".") + name : " field " + std::to_string(field_);
	}
	*error_ = "ONNX " + where + " at offset " + std::to_string(at - origin_) + ": " + why;
	return false;
}

bool ProtoReader::fail(const std::string& why) const
{
	return report(key_, true, why);
}

bool ProtoReader::failMessage(const std::string& why) const
{
	return report(begin_, false, why);
}

bool ProtoReader::next()
{
	if (p_ == end_)
		return false;
	// Kept before the key is consumed, so that errors in the value also point to where the field
	// starts.
	key_ = p_;
	uint64_t k;
	const char* why = ReadVarint(p_, end_, k);
	// Set ahead of the checks and cleared only after the last, so each early return below makes
	// ended() false.
	bad_ = true;
	if (why != nullptr)
		return report(key_, false, std::string("the field key: ") + why);
	if ((k >> 3) == 0 || (k >> 3) > kMaxFieldNumber)
		return report(key_, false, "field number " + std::to_string(k >> 3) + " is not valid");
	// The low three bits are the wire type and the rest the field number: key 0x0a is field 1,
	// wire type 2.
	field_ = uint32_t(k >> 3);
	wire_ = uint32_t(k & 7);
	// Groups (wire types 3 and 4) are not used by ONNX.
	if (wire_ != kVarint && wire_ != kFixed64 && wire_ != kLength && wire_ != kFixed32)
		return fail("wire type " + std::to_string(wire_) + " is not used by ONNX");
	bad_ = false;
	return true;
}

bool ProtoReader::wireIs(uint32_t wire, const char* expected) const
{
	return wire_ == wire || fail("wire type " + std::to_string(wire_) + ", expected " + expected);
}

bool ProtoReader::varint(uint64_t& v)
{
	if (!wireIs(kVarint, "0"))
		return false;
	const char* why = ReadVarint(p_, end_, v);
	return why == nullptr || fail(why);
}

bool ProtoReader::fixed32(uint32_t& v)
{
	if (!wireIs(kFixed32, "5"))
		return false;
	if (end_ - p_ < 4)
		return fail("the value runs past the end");
	v = LittleEndianU32(p_);
	p_ += 4;
	return true;
}

bool ProtoReader::bytes(const uint8_t*& data, size_t& size)
{
	if (!wireIs(kLength, "2"))
		return false;
	uint64_t n;
	if (const char* why = ReadVarint(p_, end_, n))
		return fail(std::string("the length: ") + why);
	// Compared in 64 bits before narrowing to size_t, and against the bytes left rather than by
	// adding to the pointer, which could overflow.
	if (n > uint64_t(end_ - p_))
		return fail("length runs past the end");
	// The result points into the model's bytes without a copy, so it is valid only as long as they
	// are.
	data = p_;
	size = size_t(n);
	p_ += n;
	return true;
}

bool ProtoReader::string(std::string& s)
{
	const uint8_t* d;
	size_t n;
	if (!bytes(d, n))
		return false;
	s.assign(reinterpret_cast<const char*>(d), n);
	return true;
}

bool ProtoReader::message(const ProtoMessage& type, ProtoReader& inner)
{
	const uint8_t* d;
	size_t n;
	if (!bytes(d, n))
		return false;
	// This reader has already moved past the nested bytes, so it can go on whether or not inner is
	// read to its end.
	inner = ProtoReader(origin_, d, n, type, error_);
	return true;
}

bool ProtoReader::varints(std::vector<int64_t>& out)
{
	uint64_t v;
	if (wire_ == kVarint) {
		if (!varint(v))
			return false;
		out.push_back(int64_t(v));
		return true;
	}
	const uint8_t* q;
	size_t n;
	if (!wireIs(kLength, "0 or 2") || !bytes(q, n))
		return false;
	// Values are appended, so a field split over several packed runs adds up in out. The bytes 03
	// 8E 02 give 3 and 270.
	for (const uint8_t* end = q + n; q != end;) {
		if (const char* why = ReadVarint(q, end, v))
			return fail(std::string("a packed value: ") + why);
		// Counts what out already held, not just this run.
		if (out.size() >= kMaxValues)
			return fail("more than 2^26 values");
		out.push_back(int64_t(v));
	}
	return true;
}

bool ProtoReader::floats(std::vector<float>& out)
{
	uint32_t bits;
	if (wire_ == kFixed32) {
		if (!fixed32(bits))
			return false;
		out.push_back(FloatFromBits(bits));
		return true;
	}
	const uint8_t* q;
	size_t n;
	if (!wireIs(kLength, "5 or 2") || !bytes(q, n))
		return false;
	for (const uint8_t* end = q + n; q != end; q += 4) {
		if (end - q < 4)
			return fail("the packed floats end inside a value");
		if (out.size() >= kMaxValues)
			return fail("more than 2^26 values");
		out.push_back(LittleEndianF32(q));
	}
	return true;
}

bool ProtoReader::skip()
{
	uint64_t v;
	uint32_t f;
	const uint8_t* d;
	size_t n;
	switch (wire_) {
	case kVarint: return varint(v);
	case kFixed64:
		if (end_ - p_ < 8)
			return fail("the value runs past the end");
		p_ += 8;
		return true;
	case kLength: return bytes(d, n);
	// next() lets four wire types through, so only kFixed32 is left here.
	default: return fixed32(f);
	}
}

} // namespace pmnn
