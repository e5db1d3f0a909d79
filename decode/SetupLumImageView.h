// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "decode/LumImage.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>

namespace ZXing {
inline namespace kxdecode {

// The gray view the local-average attempt reads: the input itself when it is already dense-pixel gray,
// else lum filled from it. The other attempts get the input unchanged. Throws for format None.
ImageView SetupLumImageView(ImageView iv, LumImage& lum, const DecodeHints& hints);

} // namespace kxdecode
} // namespace ZXing
