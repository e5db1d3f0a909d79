// SPDX-License-Identifier: Apache-2.0
// Sees only the library's ReadBarcodes: the driver's header must never be included here.
#include "decode/LibraryReader.h"

#include "decode/guard/AbortGuard.h"
#include "decode/guard/LibraryHooks.h"

#include "foundation/Log.h"

#include <ZXing/ReadBarcode.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ZXing {
inline namespace kxdecode {

namespace {

// f() of the library inside the guard, handed out once the guarded read is over.
template <typename T, typename F>
std::optional<T> Guarded(F&& f)
{
	std::optional<T> value;
	if (!CatchAbort([&] { value.emplace(f()); }))
		return std::nullopt;
	return value;
}

// The library's reader, with its assertion failures turned into false.
bool ReadGuarded(const ImageView& iv, const DecodeHints& hints, Results& out)
{
	if (std::optional<Results> found = Guarded<Results>([&] { return ::ZXing::ReadBarcodes(iv, hints); })) {
		out = std::move(*found);
		return true;
	}
	KX_LOGE("vrk reader of %s aborted on this image", LibraryFormatName(hints.formats()).c_str());
	return false;
}

// One format at a time, skipping the readers that fail on this image, so that one reader's
// fault does not cost the symbols the others find.
Results ReadFormatByFormat(const ImageView& iv, const DecodeHints& hints)
{
	const BarcodeFormats formats = hints.formats().empty() ? BarcodeFormats(BarcodeFormat::Any) : hints.formats();
	const int budget = hints.maxNumberOfSymbols();
	Results results;
	for (BarcodeFormat format : formats) {
		DecodeHints one = hints;
		one.setFormats(format);
		if (budget > 0)
			one.setMaxNumberOfSymbols(static_cast<uint8_t>(budget - static_cast<int>(results.size())));
		try {
			Results found;
			if (ReadGuarded(iv, one, found))
				for (Result& r : found)
					results.push_back(std::move(r));
		} catch (const std::invalid_argument&) {
			throw;
		} catch (const std::exception& e) {
			KX_LOGE("vrk reader of %s failed: %s", LibraryFormatName(format).c_str(), e.what());
		}
		if (budget > 0 && static_cast<int>(results.size()) >= budget)
			break;
	}
	return results;
}

// The PDF417 decoder left the read on an unsound symbol: the other formats in one read.
Results ReadWithoutPdf417(const ImageView& iv, const DecodeHints& hints)
{
	const BarcodeFormats formats = hints.formats().empty() ? BarcodeFormats(BarcodeFormat::Any) : hints.formats();
	BarcodeFormats others;
	for (BarcodeFormat format : formats)
		if (format != BarcodeFormat::PDF417)
			others |= format;
	if (others.empty())
		return {};
	DecodeHints without = hints;
	without.setFormats(others);
	return LibraryReadBarcodes(iv, without);
}

} // namespace

Results LibraryReadBarcodes(const ImageView& iv, const DecodeHints& hints)
{
	// Invalid settings are the caller's to hear about; any other exception is a reader's fault
	// on this image (the installed library's readers throw on some patterns, or abort). Either way
	// the formats are read one by one, so that the others still count.
	TakeUnsoundPdf417Leave(); // a mark left by an earlier read is not this one's
	try {
		Results found;
		if (ReadGuarded(iv, hints, found))
			return found;
	} catch (const std::invalid_argument&) {
		throw;
	} catch (const std::exception&) {
	}
	return TakeUnsoundPdf417Leave() ? ReadWithoutPdf417(iv, hints) : ReadFormatByFormat(iv, hints);
}

std::string LibraryFormatName(BarcodeFormat format)
{
	return Guarded<std::string>([&] { return std::string(ToString(format)); }).value_or("?");
}

std::string LibraryFormatName(BarcodeFormats formats)
{
	return Guarded<std::string>([&] { return ToString(formats); }).value_or("?");
}

bool LibraryText(const Result& result, std::string& text)
{
	std::optional<std::string> found = Guarded<std::string>([&] { return result.text(); });
	if (found)
		text = std::move(*found);
	return found.has_value();
}

bool LibraryBytes(const Result& result, std::string& bytes, ContentType& content, bool& eci)
{
	return CatchAbort([&] {
		const ByteArray& raw = result.bytes();
		bytes.assign(raw.begin(), raw.end());
		content = result.contentType();
		eci = result.hasECI();
	});
}

Result LibraryNoResult()
{
	std::optional<Result> none = Guarded<Result>([] { return Result(); });
	if (!none)
		throw std::runtime_error("zxing-cpp failed to make an empty result");
	return std::move(*none);
}

} // namespace kxdecode
} // namespace ZXing
