// Sees only the library's ReadBarcodes: the driver's header must never be included here.
#include "decode/LibraryReader.h"

#include "engine/Log.h"

#include <ZXing/ReadBarcode.h>

#include <exception>
#include <stdexcept>

namespace ZXing {
inline namespace kxdecode {

namespace {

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
			for (Result& r : ::ZXing::ReadBarcodes(iv, one))
				results.push_back(std::move(r));
		} catch (const std::invalid_argument&) {
			throw;
		} catch (const std::exception& e) {
			KX_LOGE("vrk reader of %s failed: %s", ToString(format), e.what());
		}
		if (budget > 0 && static_cast<int>(results.size()) >= budget)
			break;
	}
	return results;
}

} // namespace

Results LibraryReadBarcodes(const ImageView& iv, const DecodeHints& hints)
{
	// Invalid settings are the caller's to hear about; any other exception is a reader's fault
	// on this image (the installed library's readers throw on some patterns).
	try {
		return ::ZXing::ReadBarcodes(iv, hints);
	} catch (const std::invalid_argument&) {
		throw;
	} catch (const std::exception&) {
	}
	return ReadFormatByFormat(iv, hints);
}

} // namespace kxdecode
} // namespace ZXing
