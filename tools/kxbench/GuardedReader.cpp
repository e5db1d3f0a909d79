// SPDX-License-Identifier: Apache-2.0
#include "decode/AbortGuard.h"
#include "tools/kxbench/Readers.h"

namespace kxbench {

namespace {

// Wraps another reader so that an abort inside its read costs one picture and not the whole run.
// When CatchAbort returns false, read drops the results, and aborted() says so until the next
// read.
class GuardedReader : public Reader
{
public:
	explicit GuardedReader(std::unique_ptr<Reader> inner) : inner_(std::move(inner)) {}
	std::string name() const override { return inner_->name(); }
	std::string note() const override { return inner_->note(); }
	bool aborted() const override { return aborted_; }
	std::vector<kxtools::CodeResult> read(const cv::Mat& gray) override
	{
		std::vector<kxtools::CodeResult> results;
		aborted_ = !ZXing::CatchAbort([&] { results = inner_->read(gray); });
		if (aborted_)
			results.clear();
		return results;
	}

private:
	std::unique_ptr<Reader> inner_;
	bool aborted_ = false;
};

} // namespace

// The reader must not be null: name, note and read use it unchecked.
std::unique_ptr<Reader> Guarded(std::unique_ptr<Reader> reader)
{
	return std::make_unique<GuardedReader>(std::move(reader));
}

} // namespace kxbench
