// SPDX-License-Identifier: Apache-2.0
// Built instead of OnednnBackend.cpp where oneDNN is not installed: the backend is not offered.
#include "BackendTable.h"

namespace pmnn {

namespace {

bool Available()
{
	return false;
}

std::unique_ptr<Backend> Create(const BackendSource&, const BackendConfig&, std::string& error)
{
	error = "this adapter was built without oneDNN";
	return nullptr;
}

} // namespace

extern const BackendEntry kOnednnBackend = {BackendKind::kOnednn, "onednn", true, &Available, nullptr, &Create};

} // namespace pmnn
