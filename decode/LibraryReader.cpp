// Sees only the library's ReadBarcodes: the driver's header must never be included here.
#include "decode/LibraryReader.h"

#include <ZXing/ReadBarcode.h>

namespace ZXing {
inline namespace kxdecode {

Results LibraryReadBarcodes(const ImageView& iv, const DecodeHints& hints)
{
	return ::ZXing::ReadBarcodes(iv, hints);
}

} // namespace kxdecode
} // namespace ZXing
