// SPDX-License-Identifier: Apache-2.0
// A detection source that reaches up to the engine: it must not compile.
#include "engine/QRCodeManager.h"
