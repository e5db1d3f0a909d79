// SPDX-License-Identifier: Apache-2.0
#pragma once

// The calls of the decode layer into the installed library that are not inline in its headers,
// each made inside the guard (decode/guard/AbortGuard.h).

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/Result.h>

#include <string>

namespace ZXing {
inline namespace kxdecode {

// The library's own whole-image reading function. Its definition is the one place of the driver
// that sees the library's declaration of ReadBarcodes, so that the driver of the same name never
// calls itself.
Results LibraryReadBarcodes(const ImageView& iv, const DecodeHints& hints);

// The library's names of a format ("QRCode") and of a set ("Aztec|DataMatrix"); "?" when the
// library failed.
std::string LibraryFormatName(BarcodeFormat format);
std::string LibraryFormatName(BarcodeFormats formats);

// The text of a result (the library's UTF-8 rendering); false when the library failed.
bool LibraryText(const Result& result, std::string& text);

// The bytes a result's symbol holds, before any character set was applied, and the library's hint
// how to read them; false when the library failed.
bool LibraryBytes(const Result& result, std::string& bytes, ContentType& content, bool& eci);

// A result without a symbol (its constructor is the library's).
Result LibraryNoResult();

} // namespace kxdecode
} // namespace ZXing
