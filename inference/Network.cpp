// SPDX-License-Identifier: Apache-2.0
#include "inference/Network.h"

// Gives the network interface defaults that do no work, so a subclass overrides just what its back
// end offers. The free functions at the end dispatch virtually and therefore reach the subclass's
// version.
Network::~Network() = default;

Network& Network::operator=(const Network& other)
{
	// The name, loaded flag and lock stay with their object; the atomic and the lock could not be
	// copied anyway.
	if (this != &other)
		modelType = other.GetModelType();
	return *this;
}

bool Network::GetInputAndOutputFromModel()
{
	return true;
}

bool Network::SetupModel()
{
	return true;
}

int32_t Network::RunModel()
{
	// Non-zero, so a caller that tests for 0 does not take the default for a completed run.
	return 1;
}

int32_t Network::RunModel(_OrbitRequest&)
{
	return -1;
}

void Network::Await() {}

int32_t Network::EnqueueTask(NetWorkBuffer&, NetWorkBuffer&)
{
	return -1;
}

int32_t Network::EnqueueTaskSnpe(NetWorkBuffer&, std::vector<NetWorkBuffer>&)
{
	return -1;
}

void Network::TeardownModel() {}

int32_t Network::UnloadModel()
{
	return 0;
}

void Network::SetLoadedFlag(bool flag)
{
	loadedFlag.store(flag);
}

float* Network::GetInputBuffer(int32_t)
{
	return nullptr;
}

float* Network::GetOutputBuffer(int32_t, TensorShape*)
{
	return nullptr;
}

uint8_t* Network::GetOutputUint8Buffer(int32_t, TensorShape*)
{
	return nullptr;
}

void Network::GetInputOutputShape(TensorShape*, TensorShape*, int32_t, int32_t) {}

ModelType Network::GetModelType() const
{
	return modelType;
}

void Network::SetModelType(ModelType type)
{
	modelType = type;
}

// The flag is atomic, so it can be read without holding netLock.
bool Network::GetLoadFlag()
{
	return loadedFlag.load();
}

int32_t Network::GetInputLayers()
{
	return 1;
}

// A placeholder for subclasses without their own count; NpuNetwork reports the registry's.
int32_t Network::GetOutputLayers()
{
	return 3;
}

bool SetupModel(Network& network)
{
	return network.SetupModel();
}

int32_t RunModel(Network& network)
{
	return network.RunModel();
}

void TearDownModel(Network& network)
{
	network.TeardownModel();
}

int32_t UnloadModel(Network& network)
{
	return network.UnloadModel();
}
