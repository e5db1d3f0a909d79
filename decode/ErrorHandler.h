// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KXScanCodeExport.h"

#include <string>

namespace ZXing {
inline namespace kxdecode {

// The error record the legacy framework passes last to every operation that can fail.
class KX_EXPORT ErrorHandler
{
public:
	ErrorHandler();
	explicit ErrorHandler(const char* message);
	explicit ErrorHandler(std::string& message);
	explicit ErrorHandler(int code);
	ErrorHandler(int code, const char* message);
	ErrorHandler(const ErrorHandler& other);
	// Copies code and message; the target keeps the type of its own class.
	ErrorHandler& operator=(const ErrorHandler& other);
	virtual ~ErrorHandler();

	virtual int ErrCode() const { return errCode_; }
	virtual std::string ErrMsg() const { return errMsg_; }
	virtual int HandlerType() const { return handlerType_; }
	virtual void Init();
	virtual void PrintInfo() const;
	virtual void Reset();

protected:
	int handlerType_ = 0;
	int errCode_ = 0;
	std::string errMsg_;
};

class KX_EXPORT NotFoundErrorHandler : public ErrorHandler
{
public:
	NotFoundErrorHandler() { Init(); }
	explicit NotFoundErrorHandler(const char* message) : ErrorHandler(message) { Init(); }
	explicit NotFoundErrorHandler(std::string& message) : ErrorHandler(message) { Init(); }
	~NotFoundErrorHandler() override;
	using ErrorHandler::operator=;
	void Init() override;
};

class KX_EXPORT IllegalArgumentErrorHandler : public ErrorHandler
{
public:
	IllegalArgumentErrorHandler() { Init(); }
	explicit IllegalArgumentErrorHandler(const char* message) : ErrorHandler(message) { Init(); }
	explicit IllegalArgumentErrorHandler(std::string& message) : ErrorHandler(message) { Init(); }
	~IllegalArgumentErrorHandler() override;
	using ErrorHandler::operator=;
	void Init() override;
};

} // namespace kxdecode
} // namespace ZXing
