// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Report.h"

#include "tools/common/Base64Text.h"
#include "tools/common/Json.h"

#include <algorithm>
#include <cstdio>

namespace kxscan {

using kxtools::CodeTypeName;
using kxtools::FieldText;
using kxtools::JsonObject;

namespace {

// The leading space lets callers append this straight after other details. Four 32-bit numbers at
// their longest need 55 characters and the closing null, so the 64-byte buffer holds them.
std::string RegionText(const kxtools::Region& r)
{
	char buf[64];
	std::snprintf(buf, sizeof(buf), " region=%d,%d,%d,%d", r.x, r.y, r.width, r.height);
	return buf;
}

std::string ClassAndZoom(int32_t codeType, float zoom)
{
	char buf[32];
	std::snprintf(buf, sizeof(buf), " zoom=%.2f", static_cast<double>(zoom));
	return CodeTypeName(codeType) + buf;
}

// Gives nothing outside a stream, so plain scans keep shorter lines. The repeat flag is a
// parameter because each code carries its own, while Details passes the one of the whole outcome.
std::string StreamText(const kxtools::ScanOutcome& o, bool repeat)
{
	if (!o.stream)
		return {};
	return std::string(" tracked=") + (o.tracked ? "1" : "0") + " repeat=" + (repeat ? "1" : "0");
}

std::string Details(const kxtools::ScanOutcome& o)
{
	std::string details = ClassAndZoom(o.code.codeType, o.code.zoomRatio) + RegionText(o.region);
	// KeepFormats sets the step to KX_STEP_NONE when it drops region 0's format, so neither field
	// shows for a format that was filtered out.
	if (o.extended && o.step != KX_STEP_NONE && o.codes.empty())
		details += " format=" + o.format + " step=" + kxtools::StepName(o.step);
	return details + StreamText(o, o.repeat);
}

std::string CornersText(const float (&c)[8])
{
	char buf[128];
	std::snprintf(buf, sizeof(buf), " corners=%.0f,%.0f;%.0f,%.0f;%.0f,%.0f;%.0f,%.0f", static_cast<double>(c[0]),
	              static_cast<double>(c[1]), static_cast<double>(c[2]), static_cast<double>(c[3]),
	              static_cast<double>(c[4]), static_cast<double>(c[5]), static_cast<double>(c[6]),
	              static_cast<double>(c[7]));
	return buf;
}

// The zoom comes from the outcome, since a code has none of its own here. The text goes last
// because OneLine leaves spaces as they are, so a reader can take everything after "text=" as the
// text.
std::string CodeLine(const std::string& name, const kxtools::ScanOutcome& o, const kxtools::FrameCodeOut& c)
{
	std::string line = name + ": " + ClassAndZoom(c.codeType, o.code.zoomRatio);
	// The outcome holds a single rectangle, which belongs to region 0. Codes from other regions
	// are placed by their corners alone.
	if (c.region == 0)
		line += RegionText(o.region);
	line +=
		CornersText(c.corners) + " format=" + c.format + " step=" + kxtools::StepName(c.step) + StreamText(o, c.repeat);
	if (c.mirrored)
		line += " mirrored=1";
	return line + " text=" + OneLine(c.text);
}

std::string CodesJson(const std::vector<kxtools::FrameCodeOut>& codes, bool stream)
{
	std::string out = "[";
	for (const kxtools::FrameCodeOut& c : codes) {
		std::string corners = "[";
		// Turns the flat array into four [x,y] pairs: k = 2 reads elements 4 and 5. Every pair but
		// the first brings its own comma.
		for (int k = 0; k < 4; ++k)
			corners += (k ? ",[" : "[") + kxtools::JsonNumber(c.corners[2 * k]) + ","
			           + kxtools::JsonNumber(c.corners[2 * k + 1]) + "]";
		JsonObject j;
		// The bytes go out in Base64 because a code may hold bytes that are not valid UTF-8, which
		// a JSON string cannot carry.
		j.add("text", c.text).add("format", c.format).add("bytes", kxtools::Base64Encode(c.bytes));
		j.add("content", kxtools::ContentName(c.content)).add("eci", c.eci);
		j.add("class", CodeTypeName(c.codeType)).add("step", kxtools::StepName(c.step));
		j.add("region", c.region).add("mirrored", c.mirrored).addRaw("corners", corners + "]");
		if (stream)
			j.add("repeat", c.repeat);
		// The string starts as "[", so a size above 1 means that an object is already there and a
		// comma is due.
		out += (out.size() > 1 ? "," : "") + j.str();
	}
	return out + "]";
}

// N is taken from the array itself, so a length larger than the field is capped: 20 for an 8-byte
// field gives 8 bytes. It does not stop at a null byte, so the field must not be passed as a
// pointer.
template <size_t N>
std::string Sized(const char (&field)[N], uint32_t len)
{
	return std::string(field, len < N ? len : N);
}

std::string CodeJson(const CodeInfoResult& c)
{
	const int32_t len = c.deCodeResultLen;
	// Unlike Sized, a length that is zero, negative or larger than the array gives an empty text,
	// not a capped one. The length itself is still reported unchanged below, so the two can
	// disagree.
	const size_t n = len > 0 && len <= static_cast<int32_t>(sizeof(c.deCodeResult)) ? static_cast<size_t>(len) : 0;
	return JsonObject()
	    .add("codeFound", static_cast<uint32_t>(c.codeFound))
	    .add("codeType", c.codeType)
	    .add("codeTypeName", CodeTypeName(c.codeType))
	    .add("superResolution", static_cast<uint32_t>(c.superResolution))
	    .add("hasWarp", static_cast<uint32_t>(c.hasWarp))
	    .add("zoomRatio", static_cast<double>(c.zoomRatio))
	    .add("deCodeResult", std::string(c.deCodeResult, n))
	    .add("deCodeResultLen", len)
	    .str();
}

// Fields that come with a length go through Sized; those without one go through FieldText, which
// gets the array's size as its bound.
std::string LocationJson(const PointLocationInfo& p)
{
	return JsonObject()
	    .add("qrCodeDetectResult", Sized(p.qrCodeDetectResult, p.qrCodeDetectResultLen))
	    .add("qrCodeDetectResultLen", p.qrCodeDetectResultLen)
	    .add("noCode", p.noCode)
	    .add("qrCodeDetectQrCodeNum", FieldText(p.qrCodeDetectQrCodeNum, sizeof(p.qrCodeDetectQrCodeNum)))
	    .add("detectTime", static_cast<int64_t>(p.detectTime))
	    .add("codeType", Sized(p.codeType, p.codeTypeLen))
	    .add("codeTypeLen", p.codeTypeLen)
	    .add("spaceMark", static_cast<uint32_t>(p.spaceMark))
	    .add("constantOne", p.constantOne)
	    .add("notDecoded", p.notDecoded)
	    .add("decodeSuccess", p.decodeSuccess)
	    .add("decodeSuccess2", p.decodeSuccess2)
	    .add("decodeTime", static_cast<int64_t>(p.decodeTime))
	    .add("decodeTime2", static_cast<int64_t>(p.decodeTime2))
	    .add("decode3rdSdkType", Sized(p.decode3rdSdkType, p.decode3rdSdkTypeLen))
	    .add("decode3rdSdkTypeLen", p.decode3rdSdkTypeLen)
	    .add("hasWarp", p.hasWarp)
	    .add("reserved1", p.reserved1)
	    .add("reserved2", p.reserved2)
	    .add("codeSize", FieldText(p.codeSize, sizeof(p.codeSize)))
	    .add("cloudPictureFlag", p.cloudPictureFlag)
	    .add("cloudPictureWidth", p.cloudPictureWidth)
	    .add("cloudPictureHeight", p.cloudPictureHeight)
	    .add("superResolution", p.superResolution)
	    .str();
}

// The input must stay the first member: ResultFor in Resume.cpp recognises a line by it. A
// negative frame means the input as a whole and adds no member, so in ErrorJson the error then
// follows the input directly, and a resumed run tries that input again.
JsonObject Head(const std::string& name, int frame)
{
	JsonObject o;
	o.add("input", name);
	if (frame >= 0)
		o.add("frame", frame);
	return o;
}

} // namespace

std::string OneLine(const std::string& text)
{
	std::string out;
	for (const char ch : text) {
		// Where char is signed, bytes from 0x80 up would be negative and pass the test for control
		// bytes below. The cast keeps UTF-8 text unescaped.
		const unsigned char c = static_cast<unsigned char>(ch);
		char buf[8];
		// The backslash is doubled so that an escape can be told from the same characters in the
		// text: a line break becomes \n, while a backslash followed by n becomes \\n.
		if (c == '\\')
			out += "\\\\";
		else if (c == '\n')
			out += "\\n";
		else if (c == '\r')
			out += "\\r";
		else if (c == '\t')
			out += "\\t";
		else if (c < 0x20 || c == 0x7F) {
			// Byte 0x1B becomes \x1b: four characters and the null, well within the buffer.
			std::snprintf(buf, sizeof(buf), "\\x%02x", c);
			out += buf;
		} else
			out += ch;
	}
	return out;
}

std::vector<std::string> ScanLines(const std::string& name, const kxtools::ScanOutcome& o)
{
	std::vector<std::string> lines;
	for (const kxtools::FrameCodeOut& c : o.codes)
		lines.push_back(CodeLine(name, o, c));
	// The lines below are reached only without separate codes: a text from the outcome itself,
	// something found but not decoded, with its details, or nothing at all. So the result has at
	// least one line.
	if (!lines.empty())
		return lines;
	if (o.decoded())
		lines.push_back(name + ": " + Details(o) + " text=" + OneLine(o.text));
	else if (o.found())
		lines.push_back(name + ": no code (" + Details(o) + ")");
	else
		lines.push_back(name + ": no code");
	return lines;
}

std::vector<std::string> RawTexts(const kxtools::ScanOutcome& o)
{
	std::vector<std::string> texts;
	for (const kxtools::FrameCodeOut& c : o.codes)
		texts.push_back(c.bytes);
	// A scan without separate codes has only the outcome's own text to give. The list stays empty
	// when nothing was decoded, so the caller prints no line at all.
	if (texts.empty() && o.decoded())
		texts.push_back(o.text);
	return texts;
}

void KeepFormats(kxtools::ScanOutcome& o, const std::set<std::string>& formats)
{
	if (formats.empty())
		return;
	const auto unwanted = [&](const kxtools::FrameCodeOut& c) { return formats.count(c.format) == 0; };
	// remove_if moves the kept codes to the front in their order, and erase then drops the rest.
	o.codes.erase(std::remove_if(o.codes.begin(), o.codes.end(), unwanted), o.codes.end());
	// Region 0's text is stored apart from the codes, so it needs its own check. The codeInfo and
	// codeCount values are left alone: with a filter, codeCount may say 3 while one code is
	// listed.
	if (formats.count(o.format) == 0) {
		o.text.clear();
		o.format.clear();
		o.step = KX_STEP_NONE;
	}
}

std::string ScanJson(const std::string& name, int frame, int width, int height, const kxtools::ScanOutcome& o)
{
	JsonObject j = Head(name, frame);
	j.add("width", width)
		.add("height", height)
		.add("result", o.ret)
		.add("decoded", o.decoded())
		.addRaw("codeInfo", CodeJson(o.code))
		.addRaw("location", LocationJson(o.location));
	// The members differ by kind of scan: a reader finds the codes only in extended results and
	// the tracking values only in stream results.
	if (o.extended) {
		j.add("text", o.text).add("format", o.format).add("step", kxtools::StepName(o.step));
		j.add("codeCount", o.codeCount).addRaw("codes", CodesJson(o.codes, o.stream));
		j.add("regionCount", o.regionCount).add("smallCodes", o.smallCodes).add("detectorPasses", o.detectorPasses);
	}
	if (o.stream) {
		j.add("tracked", o.tracked).add("repeat", o.repeat);
		j.add("streamFrames", o.streamFrames).add("framesSinceDetection", o.framesSinceDetection);
		j.add("motionBlur", double(o.motionBlur)).add("blurSkipped", o.blurSkipped);
	}
	return j.str();
}

std::string ClassLine(const std::string& name, const kxtools::ClassOutcome& o, const std::string& picturePath)
{
	if (o.ret != 0)
		return name + ": not classified";
	std::string line = name + ": class " + std::to_string(o.cls) + " (" + ClassMeaning(o.cls) + ")";
	// The path is empty when no picture was exported or its writing failed, so a line names a
	// picture only when there is a file.
	if (!picturePath.empty())
		line += " picture=" + picturePath + " (" + std::to_string(o.exported.cols) + "x"
		        + std::to_string(o.exported.rows) + ")";
	return line;
}

std::string ClassJson(const std::string& name, int frame, const kxtools::ClassOutcome& o,
                      const std::string& picturePath)
{
	JsonObject j = Head(name, frame);
	j.add("result", o.ret).add("class", o.cls).add("meaning", ClassMeaning(o.cls));
	// These sizes come from the classification and appear even when no picture was written.
	j.add("pictureWidth", o.picture.pictureWidth).add("pictureHeight", o.picture.pictureHeight);
	if (!picturePath.empty())
		j.add("picture", picturePath);
	return j.str();
}

// Any value other than 0 and 1 falls to the last text, so an unexpected class still gives a
// readable line.
std::string ClassMeaning(int32_t cls)
{
	return cls == 0 ? "shows a code" : cls == 1 ? "shows no code" : "not classified";
}

std::string ErrorJson(const std::string& name, const std::string& error, int frame)
{
	return Head(name, frame).add("error", error).str();
}

} // namespace kxscan
