// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace kxtest {

// Makes every non-throwing array allocation of exactly this many bytes fail; 0 fails none.
void FailNothrowArrayAllocationsOf(size_t bytes);

} // namespace kxtest
