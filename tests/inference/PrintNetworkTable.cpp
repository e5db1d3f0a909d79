// SPDX-License-Identifier: Apache-2.0
// Prints the engine's network table as JSON, for registry_matches_table.py to compare with
// models/registry.py. Floats with nine digits, which give a float back exactly.
#include "inference/NetworkTable.h"

#include <cstdio>

namespace {

void PrintTensor(const kx::net::Tensor& t)
{
	printf("{\"name\": \"%s\", \"nchw\": [%d, %d, %d, %d], \"offset\": %d, \"scale\": %.9g}", t.name, t.n, t.c, t.h,
	       t.w, t.offset, double(t.scale));
}

} // namespace

int main()
{
	printf("[\n");
	const char* separator = "";
	for (const kx::net::Geometry* net : kx::net::kNetworks) {
		printf("%s{\"model\": \"%s\", \"file\": \"%s\", \"input\": ", separator, net->modelName, net->file);
		PrintTensor(net->input);
		printf(", \"outputs\": [");
		for (int32_t i = 0; i < net->outputCount; ++i) {
			printf(i ? ", " : "");
			PrintTensor(net->outputs[i]);
		}
		printf("], \"strides\": [%d, %d, %d]}", net->strides[0], net->strides[1], net->strides[2]);
		separator = ",\n";
	}
	printf("\n]\n");
	return 0;
}
