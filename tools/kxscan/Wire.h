// SPDX-License-Identifier: Apache-2.0
#pragma once

// The messages between kxscan and its workers over a stream socket: a message is its length in
// decimal and a newline, then its fields, each its length in decimal, a colon and its bytes.

#include <cstdint>
#include <string>

namespace kxscan {

class Message
{
public:
	Message& add(const std::string& field);
	Message& add(int64_t number) { return add(std::to_string(number)); }
	// False when the other end is gone.
	bool send(int socket) const;

	// Reads the next message; false at the end of the stream, or on a message that is not one.
	bool receive(int socket);
	// The next field; empty (and ok() false) when there is none.
	std::string text();
	int64_t number();
	bool ok() const { return ok_; }

private:
	std::string body_;
	size_t read_ = 0;
	bool ok_ = true;
};

} // namespace kxscan
