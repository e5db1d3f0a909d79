// SPDX-License-Identifier: Apache-2.0
#include "decode/ErrorHandler.h"

#include <cstdio>

namespace ZXing {
// Implements an error record in which code 0 means no error and the message-only constructors set
// -1. Assignment is how a failure reaches the caller's record: it copies code and message, then
// lets the target stamp its own type.
inline namespace kxdecode {

namespace {
constexpr int kErrorType = 0;
constexpr int kNotFoundType = 1;
constexpr int kIllegalArgumentType = 4;
} // namespace

ErrorHandler::ErrorHandler() = default;

ErrorHandler::ErrorHandler(const char* message) : errCode_(-1), errMsg_(message ? message : "") {}

ErrorHandler::ErrorHandler(std::string& message) : errCode_(-1), errMsg_(message) {}

ErrorHandler::ErrorHandler(int code) : errCode_(code), errMsg_("error") {}

ErrorHandler::ErrorHandler(int code, const char* message) : errCode_(code), errMsg_(message ? message : "") {}

ErrorHandler::ErrorHandler(const ErrorHandler& other) : errCode_(other.ErrCode()), errMsg_(other.ErrMsg()) {}

ErrorHandler& ErrorHandler::operator=(const ErrorHandler& other)
{
	errCode_ = other.ErrCode();
	errMsg_ = other.ErrMsg();
	// Init is virtual, so assigning a NotFoundErrorHandler to a plain ErrorHandler leaves type 0,
	// not 1; the code and message still arrive.
	Init();
	return *this;
}

ErrorHandler::~ErrorHandler() = default;

void ErrorHandler::Init()
{
	handlerType_ = kErrorType;
}

void ErrorHandler::PrintInfo() const
{
	printf("handler_tpye %d, error code %d, errmsg %s\n", handlerType_, errCode_, errMsg_.c_str());
}

void ErrorHandler::Reset()
{
	// The type stays, as it belongs to the class and not to one error.
	errCode_ = 0;
	errMsg_.clear();
}

NotFoundErrorHandler::~NotFoundErrorHandler() = default;

void NotFoundErrorHandler::Init()
{
	handlerType_ = kNotFoundType;
}

IllegalArgumentErrorHandler::~IllegalArgumentErrorHandler() = default;

void IllegalArgumentErrorHandler::Init()
{
	handlerType_ = kIllegalArgumentType;
}

} // namespace kxdecode
} // namespace ZXing
