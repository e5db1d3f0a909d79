// SPDX-License-Identifier: Apache-2.0
#include "inference/ClassityUnit.h"

#include "foundation/Log.h"
#include "inference/ClassifierRun.h"
#include "inference/NetworkTable.h"

#include <new>

namespace {

// Provides two classification units from one template, told apart by a ClassifierModel that this
// function builds at compile time from a network's geometry. Each ClassityNpu owns its network,
// tags it with the model type on construction, and passes it with a freshly read load flag to the
// shared Classifier functions. Process loads the network when needed, so calling LoadModel first
// is optional.
constexpr ClassifierModel Model(const kx::net::Geometry& net, bool logScores, const char* name,
                                const char* onDemandLoading)
{
	return {size_t(net.input.Elements()) * sizeof(float),
	        int32_t(net.outputs[0].Elements()),
	        net.outputs[0].offset,
	        net.outputs[0].scale,
	        logScores,
	        name,
	        {{kx::platform::LOG_INFO, "Load CodeClassityNpu models"},
	         "Load CodeClassityNpu model",
	         "load CodeClassityNpu model failed, ret: %d",
	         "CodeClassityNpu SetupModel fail",
	         101},
	        {{kx::platform::LOG_DEBUG, onDemandLoading},
	         "Load CodeClassityNpu model",
	         "load CodeClassityNpu model failed, ret: %d",
	         "CodeClassityNpu SetupModel fail",
	         101}};
}

// Left undefined on purpose of the specializations below: a ModelType without one has no kModel
// and fails to compile.
template <ModelType Type>
struct Classifier;

template <>
struct Classifier<CODE_CLASSITY>
{
	static constexpr ClassifierModel kModel =
		Model(kx::net::kCodeClassity, false, "code", "Load CodeClassityNpu models");
};

template <>
struct Classifier<GRAPH_CLASSITY>
{
	static constexpr ClassifierModel kModel =
		Model(kx::net::kGraphClassity, true, "Graph", "Load GraphClassityNpu models");
};

} // namespace

template <ModelType Type>
ClassityBase<Type>::~ClassityBase() = default;

template <ModelType Type>
int32_t ClassityBase<Type>::Init()
{
	return 0;
}

// Writes nothing to output and returns -1; a usable unit overrides it.
template <ModelType Type>
int32_t ClassityBase<Type>::Process(float*, float*, int32_t)
{
	KX_LOGD("CodeClassityBase error: base class virtual function");
	return -1;
}

template <ModelType Type>
bool ClassityBase<Type>::GetLoadFlag()
{
	return true;
}

template <ModelType Type>
ClassityNpu<Type>::ClassityNpu()
{
	// Set at construction because both LoadModel and Process may load the network.
	network.SetModelType(Type);
}

template <ModelType Type>
ClassityNpu<Type>::~ClassityNpu() = default;

template <ModelType Type>
bool ClassityNpu<Type>::GetLoadFlag()
{
	bool flag = network.GetLoadFlag();
	// Load, unload and process each ask for the flag, so each leaves this line in the log.
	KX_LOGI("%s classity Npu GetLoadFlag, flag = %d", Classifier<Type>::kModel.name, flag ? 1 : 0);
	return flag;
}

template <ModelType Type>
int32_t ClassityNpu<Type>::LoadModel()
{
	return ClassifierLoadModel(network, GetLoadFlag(), Classifier<Type>::kModel);
}

template <ModelType Type>
int32_t ClassityNpu<Type>::UnloadModel()
{
	return ClassifierUnloadModel(network, GetLoadFlag());
}

template <ModelType Type>
int32_t ClassityNpu<Type>::Process(float* input, float* output, int32_t count)
{
	return ClassifierProcess(network, GetLoadFlag(), input, output, count, Classifier<Type>::kModel);
}

// Works on the network passed in, which hides the member of the same name, and does no load check.
template <ModelType Type>
int32_t ClassityNpu<Type>::Inference(Network& network, float* input, float* output, int32_t count)
{
	return ClassifierInference(network, input, output, count, Classifier<Type>::kModel);
}

// The header declares these four as extern templates, so other sources link to the code generated
// here. A new model type needs a specialization above and entries in both places.
template class ClassityBase<CODE_CLASSITY>;
template class ClassityNpu<CODE_CLASSITY>;
template class ClassityBase<GRAPH_CLASSITY>;
template class ClassityNpu<GRAPH_CLASSITY>;

CodeClassityBase* GetCodeClassityBase()
{
	// Returns null when memory runs out instead of throwing; the virtual destructor lets the
	// caller delete through the base pointer.
	return new (std::nothrow) CodeClassityNpu();
}

GraphClassityBase* GetGraphClassityBase()
{
	return new (std::nothrow) GraphClassityNpu();
}
