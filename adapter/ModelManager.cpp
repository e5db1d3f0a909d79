// SPDX-License-Identifier: Apache-2.0
#include "ModelManager.h"

namespace pmnn {

namespace {
// Finds a tensor declaration across a manager's models; name, position and element count must all
// agree. Models are tried in name order, inputs before outputs, and the first match wins. The
// pointer refers into the model's own list, so it lasts no longer than that model.
const TensorDecl* FindIn(const std::vector<TensorDecl>& list, const std::string& name, int32_t index, size_t elements)
{
	if (index < 0 || size_t(index) >= list.size())
		return nullptr;
	const TensorDecl& t = list[size_t(index)];
	return t.name == name && t.elementCount() == elements ? &t : nullptr;
}
} // namespace

const TensorDecl* FindTensor(const NNModelManager& manager, const std::string& name, int32_t index, size_t elements)
{
	for (const auto& entry : manager.models) {
		if (const TensorDecl* t = FindIn(entry.second->inputs(), name, index, elements))
			return t;
		if (const TensorDecl* t = FindIn(entry.second->outputs(), name, index, elements))
			return t;
	}
	return nullptr;
}

} // namespace pmnn
