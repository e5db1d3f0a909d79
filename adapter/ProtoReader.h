// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pmnn {

// A message's fields by number, for messages that name them.
struct ProtoField
{
	uint32_t number;
	const char* name;
};

struct ProtoMessage
{
	const char* name;
	const ProtoField* fields;
	size_t count;
};

// The protobuf wire format of one message. Every length is checked against the bytes left, so
// foreign or truncated bytes are an error, never a read past the end. The first error is kept,
// naming the message, the field and its byte offset in the whole model:
// "ONNX NodeProto.attribute at offset 1234: length runs past the end".
class ProtoReader
{
public:
	static constexpr size_t kMaxValues = size_t(1) << 26; // in one packed field

	ProtoReader() = default;
	ProtoReader(const uint8_t* data, size_t size, const ProtoMessage& type, std::string& error);

	// Reads the next field's key; false at the end of the message or on a key that is not one.
	bool next();
	// After next() gave false: true when the message ended, false when a key was bad.
	bool ended() const { return !bad_; }
	uint32_t field() const { return field_; }

	// The current field's value; false on another wire type or bytes that run past the end.
	bool varint(uint64_t& v);
	bool fixed32(uint32_t& v);
	bool bytes(const uint8_t*& data, size_t& size);
	bool string(std::string& s);
	bool message(const ProtoMessage& type, ProtoReader& inner);
	// A repeated field, packed or not.
	bool varints(std::vector<int64_t>& out);
	bool floats(std::vector<float>& out);
	bool skip();

	// Keep why as the error, of the current field or of the whole message; both return false.
	bool fail(const std::string& why) const;
	bool failMessage(const std::string& why) const;

private:
	ProtoReader(const uint8_t* origin, const uint8_t* data, size_t size, const ProtoMessage& type, std::string* error);
	bool wireIs(uint32_t wire, const char* expected) const;
	bool report(const uint8_t* at, bool named, const std::string& why) const;

	const uint8_t* origin_ = nullptr; // the model's first byte, from which offsets count
	const uint8_t* begin_ = nullptr;
	const uint8_t* p_ = nullptr;
	const uint8_t* end_ = nullptr;
	const ProtoMessage* type_ = nullptr;
	std::string* error_ = nullptr;
	const uint8_t* key_ = nullptr; // the current field's key
	uint32_t field_ = 0, wire_ = 0;
	bool bad_ = false;
};

} // namespace pmnn
