// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Wire.h"

#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace kxscan {

namespace {

// A message bigger than this is a broken stream, not output.
constexpr size_t kMaxMessage = size_t(1) << 31;

// A read may bring fewer bytes than asked for, so it goes on until all are there. An end of stream
// before that is a failure; a size of 0 succeeds without reading.
bool ReadAll(int socket, char* data, size_t size)
{
	while (size > 0) {
		const ssize_t n = read(socket, data, size);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		data += n;
		size -= static_cast<size_t>(n);
	}
	return true;
}

// A length in decimal; false when it is not one, or too large.
bool Length(const std::string& digits, size_t& value)
{
	// Ten digits are enough for the limit, 2147483648, and cannot overflow the 64-bit conversion.
	if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
		return false;
	value = std::strtoull(digits.c_str(), nullptr, 10);
	return value <= kMaxMessage;
}

} // namespace

Message& Message::add(const std::string& field)
{
	// "hello" is stored as "5:hello". As the length says where a field ends, it may hold colons,
	// line breaks or null bytes.
	body_ += std::to_string(field.size()) + ":" + field;
	return *this;
}

bool Message::send(int socket) const
{
	const std::string whole = std::to_string(body_.size()) + "\n" + body_;
	for (size_t sent = 0; sent < whole.size();) {
		// MSG_NOSIGNAL turns a closed peer into an error return, where SIGPIPE would by default
		// end the process.
		const ssize_t n = ::send(socket, whole.data() + sent, whole.size() - sent, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		sent += static_cast<size_t>(n);
	}
	return true;
}

bool Message::receive(int socket)
{
	body_.clear();
	read_ = 0;
	ok_ = true;
	std::string digits;
	// Reading byte by byte takes nothing beyond the line break. An eleventh digit ends the loop,
	// and Length then refuses it.
	for (char c = 0; digits.size() <= 10;) {
		if (!ReadAll(socket, &c, 1))
			return false;
		if (c == '\n')
			break;
		digits += c;
	}
	size_t size = 0;
	if (!Length(digits, size))
		return false;
	body_.resize(size);
	return ReadAll(socket, body_.data(), size);
}

std::string Message::text()
{
	const size_t colon = body_.find(':', read_);
	size_t size = 0;
	if (colon == std::string::npos || !Length(body_.substr(read_, colon - read_), size)
	    || size > body_.size() - colon - 1) {
		// The position stays put and the failure is kept until the next receive, so several fields
		// can be read before checking once.
		ok_ = false;
		return {};
	}
	read_ = colon + 1 + size;
	return body_.substr(colon + 1, size);
}

int64_t Message::number()
{
	const std::string field = text();
	char* end = nullptr;
	const long long value = std::strtoll(field.c_str(), &end, 10);
	if (field.empty() || *end != '\0')
		ok_ = false;
	return value;
}

} // namespace kxscan
