// SPDX-License-Identifier: Apache-2.0
#include "foundation/records.h"

// Maps code classes to their names; a type outside 0 to 5, such as -1, gives "noncode".
const std::string codeTypeName[6] = {"qrcode", "alipayroundcode", "wechatroundcode", "othercode", "noncode", "reserve"};

namespace kx {

const std::string& CodeTypeNameOf(int type)
{
	return codeTypeName[type >= 0 && type < kCodeTypeCount ? type : kCodeTypeNone];
}

} // namespace kx
