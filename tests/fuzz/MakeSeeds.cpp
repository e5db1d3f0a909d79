// SPDX-License-Identifier: Apache-2.0
// Writes the seed corpora of the fuzz targets into the folder given (tests/fuzz/corpus):
// frames with codes the scripted detector points at, code images, crops, texts and models.
#include "KXScanCode.h"
#include "ProcessInput.h"
#include "support/Scenes.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Set once in main before the first seed function runs; Write resolves each target folder against
// it.
fs::path gRoot;

// Creates the target's folder on first use. A file of the same name is replaced, so running the
// tool again refreshes the corpus in place.
void Write(const std::string& target, const std::string& name, const Bytes& bytes)
{
	fs::create_directories(gRoot / target);
	std::ofstream(gRoot / target / name, std::ios::binary)
		.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first, the order FuzzInput::U16 reads: 800 (0x0320) becomes 0x20, 0x03. Bits above the
// sixteenth are dropped.
void U16(Bytes& b, int v)
{
	b.push_back(static_cast<uint8_t>(v & 0xFF));
	b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Append(Bytes& b, const cv::Mat& m)
{
	// A matrix that is a view into a larger one has gaps between its rows. Cloning packs them, so
	// that the single insert below copies pixels only.
	cv::Mat dense = m.isContinuous() ? m : m.clone();
	b.insert(b.end(), dense.data, dense.data + dense.total() * dense.elemSize());
}

// A process input: the frame with a box the detector reports, and the classes.
Bytes ProcessSeed(uint8_t flags, const cv::Mat& frame, cv::Rect box, int codeClass, bool patternSr)
{
	// The bytes must follow the order in which FuzzProcess reads them: eight header bytes, three
	// bands, the cells, the classes, the pattern, the pixels. A field added or resized there has
	// to change here too, or everything behind it is misread.
	Bytes b{flags};
	// Sizes are stored less one because the target computes 1 + value % kMaxWidth (and
	// kMaxHeight). A frame of exactly the maximum size therefore survives the modulo.
	U16(b, frame.cols - 1);
	U16(b, frame.rows - 1);
	b.push_back(1);
	b.push_back(1);
	// Takes effect only in seeds that also set kFailRuns.
	b.push_back(2); // failEvery
	for (int head = 0; head < 3; ++head)
		b.insert(b.end(), {0, 0, 0, 0}); // no band
	std::vector<std::vector<uint8_t>> heads =
		box.area() > 0 ? kxtest::DetectorBytes(box, frame.size()) : kxtest::NoDetection();
	Bytes cells;
	int n = 0;
	// Only cells with a non-zero byte are stored, since the target clears each head before it
	// copies the cells in. The count must not exceed kMaxCells: the target takes it modulo
	// kMaxCells + 1 and would read the surplus cells as classes.
	for (int h = 0; h < 3; ++h)
		for (size_t c = 0; c * 6 < heads[h].size(); ++c)
			if (std::any_of(heads[h].begin() + c * 6, heads[h].begin() + c * 6 + 6, [](uint8_t v) { return v; })) {
				cells.push_back(static_cast<uint8_t>(h));
				// The cell's number, not its byte offset; the target multiplies it by 6 again.
				U16(cells, static_cast<int>(c));
				cells.insert(cells.end(), heads[h].begin() + c * 6, heads[h].begin() + c * 6 + 6);
				++n;
			}
	b.push_back(static_cast<uint8_t>(n));
	b.insert(b.end(), cells.begin(), cells.end());
	// ReadScript takes six bytes for the code classes and then two for the graph classes. Any
	// other length would shift the pattern and the pixels.
	Bytes cls = kxtest::ClassBytes(codeClass);
	b.insert(b.end(), cls.begin(), cls.end());
	b.insert(b.end(), {200, 100});
	// A non-zero byte announces 16 pattern bytes (0, 16, ... 240), which the target repeats over
	// the super-resolution output. Zero makes it enlarge the model's input instead.
	if (patternSr) {
		b.push_back(1);
		for (int i = 0; i < 16; ++i)
			b.push_back(static_cast<uint8_t>(i * 16));
	} else {
		b.push_back(0);
	}
	// The pixels come last because the target tiles whatever remains over the frame; with exactly
	// cols * rows bytes nothing is repeated.
	Append(b, frame);
	return b;
}

// The same input through ProcessExtended: the option bytes go after failEvery; with codes, entries
// and a text buffer for every code, and with stream, stream 3 with the default settings.
Bytes ExtendedSeed(Bytes b, uint16_t optionFlags, uint16_t capacity, uint8_t sizes, bool codes = false)
{
	// Without this bit the target would not read the option bytes and would take them for the
	// start of the script.
	b[0] = static_cast<uint8_t>(b[0] | kxfuzz::kExtended);
	Bytes options;
	U16(options, optionFlags);
	U16(options, capacity);
	options.push_back(sizes);
	// The low four bits give the number of entries, here 4, and the upper ones select stride 0,
	// the plain one. 0xFF passes no entry buffer, just as 0xFFFF below passes no text buffer.
	options.push_back(codes ? 4 : 0xFF);
	U16(options, codes ? 200 : 0xFFFF);
	options.insert(options.end(), {0, 0, 3, 0, 0}); // maxRegions, budget, streamId, redetect, margin
	// Offset 8 is the end of the fixed header: flags 1, width 2, height 2, reserved 2, failEvery
	// 1. The 13 bytes inserted are the fields of ReadExtended in its order.
	b.insert(b.begin() + 8, options.begin(), options.end());
	return b;
}

// A QR code of two-pixel modules and a one-module quiet zone: as large as the small frames of the
// target allow.
cv::Mat SmallQr(const std::string& text)
{
	// Width and height 0 ask the writer for its smallest image, one pixel per module.
	const ZXing::BitMatrix bits =
		ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(1).encode(text, 0, 0);
	cv::Mat modules(bits.height(), bits.width(), CV_8UC1);
	for (int y = 0; y < bits.height(); ++y)
		for (int x = 0; x < bits.width(); ++x)
			modules.at<uint8_t>(y, x) = bits.get(x, y) ? 20 : 235;
	cv::Mat code;
	// Nearest neighbour keeps the module edges sharp, without grey pixels between dark and light.
	cv::resize(modules, code, cv::Size(), 2, 2, cv::INTER_NEAREST);
	return code;
}

void ProcessSeeds()
{
	using namespace kxfuzz;
	const cv::Size size(kMaxWidth, kMaxHeight);
	cv::Mat code = SmallQr("kx fuzz");
	int x = (size.width - code.cols) / 2, y = (size.height - code.rows) / 2;
	cv::Mat frame = kxtest::FrameWith(code, size, x, y);
	cv::Rect box(x, y, code.cols, code.rows);
	Write("fuzz_process", "qr_centre", ProcessSeed(0, frame, box, 0, false));
	Write("fuzz_process", "qr_location_picture", ProcessSeed(kLocation | kPicture, frame, box, 0, false));
	Write("fuzz_process", "qr_other_class", ProcessSeed(kLocation, frame, box, 2, true));
	Write("fuzz_process", "qr_failing_runs", ProcessSeed(kFailRuns | kLocation, frame, box, 0, false));
	Write("fuzz_process", "qr_cancel", ProcessSeed(kCancel, frame, box, 0, false));
	// An empty box has area 0, so ProcessSeed scripts heads without a detection although the frame
	// still shows the code.
	Write("fuzz_process", "nothing", ProcessSeed(kLocation, frame, cv::Rect(), 0, false));
	Write("fuzz_process", "graph_picture", ProcessSeed(kGraph | kLocation | kPicture, frame, box, 0, false));
	Write("fuzz_process", "graph_null_picture",
	      ProcessSeed(kGraph | kLocation | kPicture | kNullPicture, frame, box, 0, false));
	// A wide box over a skewed code, so that rectification runs.
	cv::Mat skewed;
	const float s = static_cast<float>(code.cols - 1);
	// Both arrays list the corners as top left, top right, bottom left, bottom right; a pair out
	// of step would fold the code instead of skewing it. The targets reach x = 60 and y = 45, just
	// inside the 61 x 46 output.
	cv::Point2f from[4] = {{0, 0}, {s, 0}, {0, s}, {s, s}};
	cv::Point2f to[4] = {{0, 5}, {60, 0}, {3, 41}, {57, 45}};
	cv::warpPerspective(code, skewed, cv::getPerspectiveTransform(from, to), cv::Size(61, 46), cv::INTER_LINEAR,
	                    cv::BORDER_CONSTANT, cv::Scalar(190));
	const cv::Rect wideBox(9, 9, skewed.cols, skewed.rows);
	cv::Mat wide = kxtest::FrameWith(skewed, size, wideBox.x, wideBox.y);
	Write("fuzz_process", "qr_skewed", ProcessSeed(kLocation | kPicture, wide, wideBox, 0, false));
	Write("fuzz_process", "ext_all", ExtendedSeed(ProcessSeed(kLocation, frame, box, 0, false), 7, 4000, 0));
	// Room for 3 characters, while the text "kx fuzz" has 7.
	Write("fuzz_process", "ext_short_buffer", ExtendedSeed(ProcessSeed(0, frame, box, 0, false), 7, 3, 0));
	Write("fuzz_process", "ext_noncode_recover",
	      ExtendedSeed(ProcessSeed(kLocation, frame, box, 4, false), 1, 0xFFFF, kNoReport));
	Write("fuzz_process", "ext_skewed_recover",
	      ExtendedSeed(ProcessSeed(kLocation, wide, wideBox, 0, false), 7, 64, 0));
	// Bits 0-1 of the sizes byte choose the options record's size and bits 3-4 the report's.
	// Choice 1 is one byte less than the whole record; 2 and 3, used further down, are the second
	// and first versions.
	Write("fuzz_process", "ext_small_records", ExtendedSeed(ProcessSeed(0, frame, box, 0, false), 7, 64, 1 | 1 << 3));
	const uint16_t every = KX_SCAN_ALL | KX_SCAN_EVERY_CODE | KX_SCAN_LARGE_CODES | KX_SCAN_HARD_CASES;
	Write("fuzz_process", "ext_every_code",
	      ExtendedSeed(ProcessSeed(kLocation, frame, box, 0, false), every, 64, 0, true));
	Write("fuzz_process", "ext_every_code_v2",
	      ExtendedSeed(ProcessSeed(0, frame, box, 0, false), every, 64, 2 | 2 << 3, true));
	Write("fuzz_process", "ext_every_code_v1",
	      ExtendedSeed(ProcessSeed(0, frame, box, 0, false), every, 64, 3 | 3 << 3, true));
	Write("fuzz_process", "ext_nothing_large",
	      ExtendedSeed(ProcessSeed(kLocation, frame, cv::Rect(), 0, false), every, 64, 0, true));
	Write("fuzz_process", "ext_stream",
	      ExtendedSeed(ProcessSeed(kLocation, frame, box, 0, false), KX_SCAN_ALL | KX_SCAN_STREAM, 64, 0));
	Write("fuzz_process", "ext_stream_reset_cut",
	      ExtendedSeed(ProcessSeed(0, frame, box, 0, false),
	                   KX_SCAN_ALL | KX_SCAN_STREAM | KX_SCAN_STREAM_RESET | KX_SCAN_SCENE_CHANGED, 64, 0, true));
	// With kTinySizes the target reads one signed byte per side, so bytes 1 and 2 become width 3
	// and height 0, and the frame has no pixels. The header is then two bytes shorter and the old
	// height bytes land in the reserved arguments.
	Bytes tiny = ProcessSeed(kTinySizes | kLocation, frame, box, 0, false);
	tiny[1] = 3;
	tiny[2] = 0; // height 0, then reserved bytes shift in
	Write("fuzz_process", "tiny_zero_height", tiny);
	// A crowd of candidates on the middle head (a band of 64 confident cells) beside the code.
	Bytes crowd = ProcessSeed(kLocation, frame, box, 0, false);
	// Value 255, first cell 0x0320 = 800, 64 cells. It overwrites the empty band of head 1, which
	// lies after the 8 header bytes and the 4 of head 0, so the length stays the same.
	const Bytes band{255, 0x20, 0x03, 64};
	std::copy(band.begin(), band.end(), crowd.begin() + 8 + 4);
	Write("fuzz_process", "qr_crowded", crowd);
}

void DecodeSeeds()
{
	// Sides must stay within 96, as the target computes 1 + byte % 96.
	for (int side : {40, 64, 90}) {
		cv::Mat code = kxtest::RenderQr("decode " + std::to_string(side), side);
		// 0 and 1 go through the driver as luminance and BGR, 4 to 7 reach the four legacy
		// binarizers in turn, and 8 runs the QR locator and grid sampler.
		for (uint8_t selector : {0, 1, 4, 5, 6, 7, 8}) {
			Bytes b{selector, 1 | 2 | 4, 4, static_cast<uint8_t>(code.cols - 1), static_cast<uint8_t>(code.rows - 1),
			        0,        7};
			if (selector == 1) { // BGR
				cv::Mat bgr;
				cv::cvtColor(code, bgr, cv::COLOR_GRAY2BGR);
				Append(b, bgr);
			} else {
				Append(b, code);
			}
			Write("fuzz_decode", "qr" + std::to_string(side) + "_sel" + std::to_string(selector), b);
		}
	}
	Bytes pure{0, 8, 1, 39, 39, 3, 0};
	Append(pure, kxtest::RenderQr("pure", 40));
	Write("fuzz_decode", "qr40_pure_padded", pure);
}

void RectifySeeds()
{
	cv::Mat code = kxtest::RenderQr("rectify", 80);
	cv::Mat skewed;
	cv::Point2f from[4] = {{0, 0}, {79, 0}, {0, 79}, {79, 79}};
	cv::Point2f to[4] = {{10, 14}, {110, 2}, {4, 90}, {118, 100}};
	cv::warpPerspective(code, skewed, cv::getPerspectiveTransform(from, to), cv::Size(124, 106), cv::INTER_LINEAR,
	                    cv::BORDER_CONSTANT, cv::Scalar(60));
	for (int colour = 0; colour < 2; ++colour)
		for (const cv::Mat* img : {&code, &skewed}) {
			// Shares its pixels with the source image. The colour conversion gives m a new buffer,
			// because the type changes, so code and skewed stay grey for the other rounds.
			cv::Mat m = *img;
			if (colour)
				cv::cvtColor(m, m, cv::COLOR_GRAY2BGR);
			Bytes b{static_cast<uint8_t>(colour), static_cast<uint8_t>(m.cols - 1), static_cast<uint8_t>(m.rows - 1),
			        2};
			for (int v : {5, 5, 70, 8, 8, 4, 12, 75})
				U16(b, v);
			for (float f : {0.f, 0.f, 80.f, 3.f, 2.f, 79.f, 78.f, 80.f, 1.3f}) {
				// The float's bits are copied unchanged and then written low byte first, whatever
				// the host's byte order.
				uint32_t u;
				memcpy(&u, &f, 4);
				for (int i = 0; i < 4; ++i)
					b.push_back(static_cast<uint8_t>(u >> (8 * i)));
			}
			Append(b, m);
			Write("fuzz_rectify", std::string(img == &code ? "front" : "skewed") + (colour ? "_bgr" : "_gray"), b);
		}
}

void Base64Seeds()
{
	auto text = [](uint8_t mode, uint8_t bias, const std::string& s) {
		Bytes b{mode, bias};
		b.insert(b.end(), s.begin(), s.end());
		return b;
	};
	Write("fuzz_base64", "plain", text(0, 0, "TWFuIGlzIGRpc3Rpbmd1aXNoZWQ="));
	Write("fuzz_base64", "lines",
	      text(0, 0, "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\r\nNTY3OA=="));
	// The count stops at 5 of the 8 characters, inside the second group of four.
	Write("fuzz_base64", "short_count", text(1, 5, "YWJjZA=="));
	// 0xF0 read as a signed byte is -16, which the target passes on as the count.
	Write("fuzz_base64", "negative_count", text(1, 0xF0, "YQ=="));
	// The z also ends the \x80 escape; a hex digit in its place would be taken as part of it.
	Write("fuzz_base64", "high_bytes", text(0, 0, "\xff\x80z{|}~==\n\r"));
}

Bytes FileBytes(const fs::path& path)
{
	// A file that cannot be opened gives an empty vector, which the callers skip by their size
	// checks.
	std::ifstream in(path, std::ios::binary);
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U32At(const Bytes& b, size_t at)
{
	// Needs at + 4 bytes in b; the callers check that first. The top byte is widened to unsigned
	// so that a value above 127 is not shifted into the sign of an int.
	return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

void AdapterSeeds(const fs::path& fixtures)
{
	for (const char* name : {"tinyDense.bin", "tinyPair.bin"}) {
		std::ifstream in(fixtures / name, std::ios::binary);
		// The extra parentheses keep this from being parsed as a function declaration.
		Bytes model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (model.size() < 12)
			continue;
		// The head alone: the target appends the fixture's graph.
		const uint32_t headerSize = model[8] | model[9] << 8 | model[10] << 16 | uint32_t(model[11]) << 24;
		const uint8_t pair = std::string(name) == "tinyPair.bin" ? 16 : 0;
		for (uint8_t flags : {1 | 4, 1 | 2 | 4, 1 | 8, 32 | 1 | 4, 0}) {
			Bytes b{static_cast<uint8_t>(flags | pair), 0x0A, 7, 0, 0, 0};
			if (flags == 0)
				b.insert(b.end(), {1, 1, 1, 'm', 1, 0, 4, 0, 4, 0, 1, 0});
			b.insert(b.end(), model.begin(), model.begin() + headerSize);
			// The name carries the flags without the pair bit; the fixture's name already tells
			// the two apart.
			Write("fuzz_adapter_load", std::string(name) + "_" + std::to_string(flags), b);
		}
	}
	// The 8-bit fixtures: the head, then (flag bit 6) what follows the graph, their section.
	for (const auto& [name, graph] :
	     {std::pair<const char*, uint8_t>{"tinyPair-int8.bin", 16}, {"tinyMixed-int8.bin", 128}}) {
		const Bytes model = FileBytes(fixtures / name);
		// The graph size is the four bytes at offset 52, so 56 is the shortest file that holds
		// both sizes.
		if (model.size() < 56)
			continue;
		const uint32_t headerSize = U32At(model, 8), graphSize = U32At(model, 52);
		for (uint8_t flags : {64 | 1 | 4, 64 | 1 | 2 | 4, 64 | 32 | 1 | 4}) {
			Bytes b{static_cast<uint8_t>(flags | graph), 0x0A, 7, 0, 0, 0};
			// The head's length goes first because the section follows the head directly, with
			// nothing else to mark where it starts.
			U16(b, static_cast<int>(headerSize));
			b.insert(b.end(), model.begin(), model.begin() + headerSize);
			b.insert(b.end(), model.begin() + headerSize + graphSize, model.end());
			Write("fuzz_adapter_load", std::string(name) + "_" + std::to_string(flags), b);
		}
	}
}

// Every fixture's graph; an 8-bit one's with its section and the section's size after it.
void OnnxSeeds(const fs::path& fixtures)
{
	// The iterator does not descend into subfolders, so "refuse" is listed by itself. Both folders
	// write to one target under the bare stem, so stems should differ between them.
	for (const fs::path& folder : {fixtures, fixtures / "refuse"})
		for (const auto& entry : fs::directory_iterator(folder)) {
			if (entry.path().extension() != ".bin")
				continue;
			const Bytes model = FileBytes(entry.path());
			if (model.size() < 56)
				continue;
			const uint32_t headerSize = U32At(model, 8), graphSize = U32At(model, 52);
			Bytes b(model.begin() + headerSize, model.end());
			// What is left after the graph is the section: a file of 450 bytes with a head of 100
			// and a graph of 300 leaves 50. The size goes at the very end, low byte first, where
			// SectionSize looks for it; a plain graph gets no trailer.
			const size_t section = b.size() - graphSize;
			if (section > 0)
				for (int i = 0; i < 4; ++i)
					b.push_back(static_cast<uint8_t>(section >> (8 * i)));
			Write("fuzz_onnx_graph", entry.path().stem().string() + ".onnx", b);
		}
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: %s <corpus folder> <adapter fixtures folder>\n", argv[0]);
		return 2;
	}
	// Must come before the seed functions, which all write below it.
	gRoot = argv[1];
	ProcessSeeds();
	DecodeSeeds();
	RectifySeeds();
	Base64Seeds();
	AdapterSeeds(argv[2]);
	OnnxSeeds(argv[2]);
	return 0;
}
