// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Beside the model files, the list of their SHA-256 digests as sha256sum writes it; the build and
// the install derive it from the files they stage.
constexpr const char* kModelManifestName = "SHA256SUMS";

// The models are a few megabytes; a file far larger is refused before it is read.
constexpr int64_t kMaxModelFileBytes = int64_t(64) << 20;

struct ManifestEntry
{
	std::string manifestPath; // empty when the model's folder has no manifest
	bool listed = false;
	std::string sha256; // lower-case hex, when listed
};

// What the manifest beside the model file at modelPath says of it.
ManifestEntry FindInManifest(const std::string& modelPath);

// Why bytes, read from the model file, are not the file the manifest lists; empty when they are.
std::string ManifestMismatch(const ManifestEntry& entry, const void* bytes, size_t size);

} // namespace kx
