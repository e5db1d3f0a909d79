// SPDX-License-Identifier: Apache-2.0
#include "AdapterHarness.h"
#include "support/Scenes.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kxtest {

// Gives adapter tests repeatable inputs, model files in float and 8-bit form, and a session with a
// loaded model. A ScopedBackend must be alive before a LoadedSession is built, because the
// session's constructor makes the manager that reads the variables. FloatBytes and EightBitBytes
// start from the staged file and edit its version and trailing section only when it is not already
// in the wanted form. Reading a file that cannot be opened gives an empty string, so callers have
// to check for that.
ScopedBackend::ScopedBackend(const char* backend, int threads)
{
	setenv("KX_ADAPTER_BACKEND", backend, 1);
	setenv("KX_ADAPTER_THREADS", std::to_string(threads).c_str(), 1);
}

ScopedBackend::~ScopedBackend()
{
	// The variables are removed, not put back, so the settings of an enclosing scope do not
	// survive a nested one, including the one inside BackendAvailable.
	unsetenv("KX_ADAPTER_BACKEND");
	unsetenv("KX_ADAPTER_THREADS");
}

ScopedEightBit::ScopedEightBit(const char* choice)
{
	setenv("KX_ADAPTER_INT8", choice, 1);
}

ScopedEightBit::~ScopedEightBit()
{
	unsetenv("KX_ADAPTER_INT8");
}

bool BackendAvailable(const char* backend)
{
	ScopedBackend use(backend);
	testing::internal::CaptureStderr(); // a refusal is expected here
	NNModelManager* m = NNModelManagerCreateWithConfig(nullptr);
	testing::internal::GetCapturedStderr();
	NNModelManagerDestroy(m);
	return m != nullptr;
}

namespace {

constexpr int kFrameW = 640, kFrameH = 480, kCodeX = 330, kCodeY = 150;

// The detector's frame: shading across it, a QR code of 20 and 235 shaded the same, noise of
// -12 to 11 from a linear congruential generator.
std::vector<uint8_t> FixedFrame()
{
	const cv::Mat code = RenderQr("fixed input bytes", 180);
	std::vector<uint8_t> frame(size_t(kFrameW) * kFrameH);
	uint32_t state = 12345;
	for (int y = 0; y < kFrameH; ++y)
		for (int x = 0; x < kFrameW; ++x) {
			const int cx = x - kCodeX, cy = y - kCodeY;
			const bool inCode = cx >= 0 && cy >= 0 && cx < code.cols && cy < code.rows;
			const int base = inCode ? code.at<uint8_t>(cy, cx) : 150;
			// Unsigned arithmetic wraps modulo 2^32 on every platform. The state advances once per
			// pixel in row order, so changing the loop order changes the picture.
			state = state * 1664525u + 1013904223u;
			// Shading rises from 60 percent at the left edge to 99 at the right: a background of
			// 150 at x = 320 becomes 150 * 80 / 100 = 120 before the noise is added.
			const int v = base * (60 + 40 * x / kFrameW) / 100 + int(state >> 27) - 12 + 4 * y / kFrameH;
			frame[size_t(y) * kFrameW + size_t(x)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
		}
	return frame;
}

// The frame's rectangle (x, y, side) sampled at the nearest pixel into w x h.
std::vector<uint8_t> Sampled(const std::vector<uint8_t>& frame, int x0, int y0, int sw, int sh, int w, int h)
{
	std::vector<uint8_t> out(size_t(w) * size_t(h));
	// Integer division rounds the source position down: shrinking 200 pixels to 96, column 95
	// reads x0 + 95 * 200 / 96 = x0 + 197.
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			out[size_t(y) * size_t(w) + size_t(x)] = frame[size_t(y0 + y * sh / h) * kFrameW + size_t(x0 + x * sw / w)];
	return out;
}

} // namespace

std::vector<uint8_t> FixedInput(const kx::net::Geometry& net, int variant)
{
	std::vector<uint8_t> frame = FixedFrame();
	const int w = net.input.w, h = net.input.h;
	if (w > 200) { // the whole picture, light on dark in variant 1
		if (variant != 0)
			for (uint8_t& v : frame)
				v = uint8_t(255 - v);
		return w == kFrameW && h == kFrameH ? frame : Sampled(frame, 0, 0, kFrameW, kFrameH, w, h);
	}
	return variant == 0 ? Sampled(frame, kCodeX, kCodeY, w, h, w, h)
	                    : Sampled(frame, kCodeX - 10, kCodeY - 10, 200, 200, w, h);
}

namespace {

void PutU32(std::string& out, uint32_t v)
{
	// Lowest byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
	for (int i = 0; i < 4; ++i)
		out += char((v >> (8 * i)) & 0xff);
}

void PutF32(std::string& out, float f)
{
	uint32_t bits;
	memcpy(&bits, &f, sizeof bits);
	PutU32(out, bits);
}

void PutName(std::string& out, uint8_t kind, const std::string& name)
{
	out += char(kind);
	// The length takes a single byte, so a name may have at most 255 characters.
	out += char(name.size());
	out += name;
}

} // namespace

SectionBytes& SectionBytes::value(const std::string& name, float scale, int32_t zeroPoint)
{
	PutName(entries_, 1, name);
	PutF32(entries_, scale);
	PutU32(entries_, uint32_t(zeroPoint));
	++count_;
	return *this;
}

SectionBytes& SectionBytes::weights(const std::string& name, const std::vector<float>& scales)
{
	PutName(entries_, 2, name);
	PutU32(entries_, uint32_t(scales.size()));
	for (float s : scales)
		PutF32(entries_, s);
	++count_;
	return *this;
}

// Leaves count_ alone: entries added this way are counted only if the caller passes a number to
// bytes(count).
SectionBytes& SectionBytes::raw(const std::string& bytes)
{
	entries_ += bytes;
	return *this;
}

std::string SectionBytes::bytes() const
{
	return bytes(count_);
}

std::string SectionBytes::bytes(uint32_t count) const
{
	// The count is written as given, so a test can produce a header that disagrees with its
	// entries.
	std::string out = "KXQ8";
	PutU32(out, count);
	return out + entries_;
}

std::string WithSection(const std::string& versionOne, const std::string& section)
{
	std::string out = versionOne;
	// Offset 4 holds the low byte of the little-endian version, so this one byte turns version 1
	// into 2. versionOne must have at least five bytes.
	out[4] = 2;
	return out + section;
}

namespace {

uint32_t U32At(const std::string& b, size_t at)
{
	uint32_t v = 0;
	for (int i = 3; i >= 0; --i)
		v = v << 8 | uint8_t(b[at + size_t(i)]);
	return v;
}

bool VersionTwo(const std::string& bytes)
{
	// The size check also guarantees that the words FloatBytes reads at offsets 8 and 52 are
	// present.
	return bytes.size() > 56 && U32At(bytes, 4) == 2;
}

} // namespace

std::string FloatBytes(const kx::net::Geometry& net)
{
	std::string bytes = StagedBytes(net);
	if (VersionTwo(bytes)) {
		// The two words add up to the offset where the section begins: with 64 and 1000, the first
		// 1064 bytes are kept.
		bytes.resize(size_t(U32At(bytes, 8)) + U32At(bytes, 52));
		bytes[4] = 1;
	}
	return bytes;
}

std::string EightBitBytes(const kx::net::Geometry& net)
{
	const std::string staged = StagedBytes(net);
	if (VersionTwo(staged))
		return staged;
	const std::string file = net.FileName();
	// The extension is replaced, so a file name "net.bin" would look for int8/net.kxq8. A missing
	// or empty fixture gives an empty result, not a version 2 container that lacks its section.
	const std::string section = Fixture("int8/" + file.substr(0, file.rfind('.')) + ".kxq8");
	return section.empty() ? std::string() : WithSection(staged, section);
}

std::string Fixture(const std::string& name)
{
	return ReadBytes(std::string(KX_TEST_SOURCE_DIR) + "/fixtures/" + name);
}

uint64_t Fingerprint(const uint8_t* bytes, size_t size)
{
	uint64_t h = 14695981039346656037ull;
	for (size_t i = 0; i < size; ++i)
		h = (h ^ bytes[i]) * 1099511628211ull;
	return h;
}

std::string ReadBytes(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string StagedBytes(const kx::net::Geometry& net)
{
	return ReadBytes(std::string(KX_STAGED_MODELS) + "/" + net.FileName());
}

LoadedSession::LoadedSession(const char* name, const std::string& bytes, const std::vector<TensorDecl>& ins,
                             const std::vector<TensorDecl>& outs)
	: modelName(name)
{
	const NNModelManagerConfig managerConfig = ManagerRecord();
	manager = NNModelManagerCreateWithConfig(&managerConfig);
	{
		// The records live only for the load call; the tensors below are created from records of
		// their own.
		LoadRecords records(name, bytes, ins, outs);
		loadResult = NNModelLoadFromBuffer(manager, &records.config, 1);
	}
	// A failed load leaves inputs and outputs empty and ok() false. The destructor still unloads
	// and destroys the manager.
	if (loadResult != 0)
		return;
	for (size_t i = 0; i < ins.size(); ++i) {
		NNTensorBufferConfig r = CreateRecord(ins[i], ins[i].name.c_str(), int32_t(i));
		inputs.push_back(NNTensorBufferCreateWithConfig(manager, &r));
	}
	for (size_t i = 0; i < outs.size(); ++i) {
		NNTensorBufferConfig r = CreateRecord(outs[i], outs[i].name.c_str(), int32_t(i));
		outputs.push_back(NNTensorBufferCreateWithConfig(manager, &r));
	}
}

LoadedSession::LoadedSession(const kx::net::Geometry& net, const std::string& bytes)
	: LoadedSession(net.modelName, bytes, InputsOf(net), OutputsOf(net))
{}

LoadedSession::~LoadedSession()
{
	// Tensors are released before the model and the manager they were created with.
	for (NNTensorBuffer* t : inputs)
		NNTensorBufferDestroy(t);
	for (NNTensorBuffer* t : outputs)
		NNTensorBufferDestroy(t);
	NNModelUnload(manager);
	NNModelManagerDestroy(manager);
}

int LoadedSession::run()
{
	return NNModelRun(manager, modelName.c_str(), inputs.data(), int(inputs.size()), outputs.data(),
	                  int(outputs.size()), 1000);
}

} // namespace kxtest
