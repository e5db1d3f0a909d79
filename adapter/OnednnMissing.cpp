// SPDX-License-Identifier: Apache-2.0
// Built instead of OnednnBackend.cpp where oneDNN is not installed: the backend is not offered.
#include "Backend.h"

namespace pmnn {

bool OnednnAvailable()
{
	return false;
}

std::unique_ptr<Backend> CreateOnednnBackend(const ModelContainer&, const NetGraph&, int, std::string& error)
{
	error = "this adapter was built without oneDNN";
	return nullptr;
}

} // namespace pmnn
