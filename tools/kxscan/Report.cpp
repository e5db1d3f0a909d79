// SPDX-License-Identifier: Apache-2.0
#include "tools/kxscan/Report.h"

#include "tools/common/Json.h"

#include <cstdio>

namespace kxscan {

using kxtools::CodeTypeName;
using kxtools::FieldText;
using kxtools::JsonObject;

namespace {

std::string Details(const kxtools::ScanOutcome& o)
{
	char buf[160];
	const kxtools::Region& r = o.region;
	std::snprintf(buf, sizeof(buf), "%s zoom=%.2f region=%d,%d,%d,%d", CodeTypeName(o.code.codeType).c_str(),
	              static_cast<double>(o.code.zoomRatio), r.x, r.y, r.width, r.height);
	std::string details = buf;
	if (o.extended && o.step != KX_STEP_NONE)
		details += " format=" + o.format + " step=" + kxtools::StepName(o.step);
	return details;
}

template <size_t N>
std::string Sized(const char (&field)[N], uint32_t len)
{
	return std::string(field, len < N ? len : N);
}

std::string CodeJson(const CodeInfoResult& c)
{
	const int32_t len = c.deCodeResultLen;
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
		const unsigned char c = static_cast<unsigned char>(ch);
		char buf[8];
		if (c == '\\')
			out += "\\\\";
		else if (c == '\n')
			out += "\\n";
		else if (c == '\r')
			out += "\\r";
		else if (c == '\t')
			out += "\\t";
		else if (c < 0x20 || c == 0x7F) {
			std::snprintf(buf, sizeof(buf), "\\x%02x", c);
			out += buf;
		} else
			out += ch;
	}
	return out;
}

std::string ScanLine(const std::string& name, const kxtools::ScanOutcome& o)
{
	if (o.decoded())
		return name + ": " + Details(o) + " text=" + OneLine(o.text);
	if (o.found())
		return name + ": no code (" + Details(o) + ")";
	return name + ": no code";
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
	if (o.extended)
		j.add("text", o.text).add("format", o.format).add("step", kxtools::StepName(o.step));
	return j.str();
}

std::string ClassLine(const std::string& name, const kxtools::ClassOutcome& o, const std::string& picturePath)
{
	if (o.ret != 0)
		return name + ": not classified";
	std::string line = name + ": class " + std::to_string(o.cls);
	if (!picturePath.empty())
		line += " picture=" + picturePath + " (" + std::to_string(o.exported.cols) + "x" + std::to_string(o.exported.rows) + ")";
	return line;
}

std::string ClassJson(const std::string& name, int frame, const kxtools::ClassOutcome& o, const std::string& picturePath)
{
	JsonObject j = Head(name, frame);
	j.add("result", o.ret).add("class", o.cls);
	j.add("pictureWidth", o.picture.pictureWidth).add("pictureHeight", o.picture.pictureHeight);
	if (!picturePath.empty())
		j.add("picture", picturePath);
	return j.str();
}

std::string ErrorJson(const std::string& name, const std::string& error)
{
	return JsonObject().add("input", name).add("error", error).str();
}

} // namespace kxscan
