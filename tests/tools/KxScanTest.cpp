// SPDX-License-Identifier: Apache-2.0
// kxscan end to end: the shipped sample through the build's adapter and models.
#include "ToolRun.h"
#include "support/Scenes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using kxtest::RunTool;
using kxtest::TempDir;
using kxtest::ToolRun;
using kxtest::kSampleText;

// Changes one bit of the byte at the given offset and leaves the file's size as it was. The file
// must already exist, since this open mode creates nothing, and the offset must lie inside it. A
// second flip would restore the byte.
void FlipByte(const std::string& path, std::streamoff at)
{
	std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
	file.seekg(at);
	const char byte = char(file.get() ^ 0x40);
	// The read moved the position one byte on, and a file stream shares one position between
	// reading and writing. Seeking back makes the write land on the byte just read; a seek is also
	// required when switching from input to output.
	file.seekp(at);
	file.put(byte);
}

// Runs the tool with the inherited settings. The vendor root test calls RunTool itself because it
// has to pass an environment setting too.
ToolRun Scan(const std::vector<std::string>& args)
{
	return RunTool(KXSCAN, args);
}

// The closing line counts this many images.
bool IsSummaryOf(const std::string& err, int images)
{
	// The words on both sides make the whole number match: a count of 1 looks for " from 1 images
	// in ", which "11 images" does not contain.
	return err.find(" from " + std::to_string(images) + " images in ") != std::string::npos;
}

// Writes an even mid-gray picture, so there is nothing in it to decode, and returns its full path.
// The name may include subfolders, which are created first. The size is width then height: {40000,
// 10} is a very wide, very low strip.
std::string WriteBlank(const TempDir& dir, const std::string& name, cv::Size size = {640, 480})
{
	const std::string path = dir.file(name);
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	cv::imwrite(path, cv::Mat(size, CV_8UC1, cv::Scalar(128)));
	return path;
}

TEST(KxScan, SampleGivesItsTextTypeZoomAndRegion)
{
	const ToolRun run = Scan({KX_SAMPLE});
	ASSERT_EQ(run.status, 0) << run.out << run.err;
	// An ASSERT rather than an EXPECT, because the next line indexes the first result and must not
	// run when there is none.
	ASSERT_EQ(run.lines().size(), 1u) << run.out;
	const std::string line = run.lines()[0];
	// Searching backwards from position 0 can only match at position 0, so this is a "starts with"
	// check. The same idiom is used for other prefixes below.
	EXPECT_EQ(line.rfind(std::string(KX_SAMPLE) + ": qrcode zoom=", 0), 0u) << line;
	EXPECT_NE(line.find(" region="), std::string::npos) << line;
	// The 6 is the length of " text=". Comparing the tail of that exact length proves that the
	// text ends the line and nothing follows it.
	EXPECT_EQ(line.substr(line.size() - kSampleText.size() - 6), " text=" + kSampleText);
	// The engine's log stays quiet, and its model-loading notes stay off the result stream.
	EXPECT_EQ(run.err.find("KX_SCAN_CODE_LIB_MSG"), std::string::npos) << run.err;
	EXPECT_EQ(run.out.find("success!"), std::string::npos);
}

TEST(KxScan, JsonHasTheRecordsFields)
{
	const ToolRun run = Scan({"--json", KX_SAMPLE});
	ASSERT_EQ(run.status, 0) << run.err;
	ASSERT_EQ(run.lines().size(), 1u);
	const std::string json = run.lines()[0];
	EXPECT_EQ(json.front(), '{');
	EXPECT_EQ(json.back(), '}');
	// Each key is looked up with its quotes and colon, so a longer name cannot stand in for a
	// shorter one: "decodeTime2" does not satisfy the search for "decodeTime".
	for (const char* key : {"codeFound",
	                        "codeType",
	                        "superResolution",
	                        "hasWarp",
	                        "zoomRatio",
	                        "deCodeResult",
	                        "deCodeResultLen",
	                        "qrCodeDetectResult",
	                        "qrCodeDetectResultLen",
	                        "noCode",
	                        "qrCodeDetectQrCodeNum",
	                        "detectTime",
	                        "codeTypeLen",
	                        "spaceMark",
	                        "constantOne",
	                        "notDecoded",
	                        "decodeSuccess",
	                        "decodeSuccess2",
	                        "decodeTime",
	                        "decodeTime2",
	                        "decode3rdSdkType",
	                        "decode3rdSdkTypeLen",
	                        "reserved1",
	                        "reserved2",
	                        "codeSize",
	                        "cloudPictureFlag",
	                        "cloudPictureWidth",
	                        "cloudPictureHeight"})
		EXPECT_NE(json.find("\"" + std::string(key) + "\":"), std::string::npos) << key;
	// The plain literals are wrapped in std::string because a braced list in a range loop needs a
	// single element type, and the first two entries are already strings. The lengths come from
	// the sample text itself, so changing that text needs no edit here.
	for (const std::string& value :
	     {"\"deCodeResult\":\"" + kSampleText + "\"", "\"deCodeResultLen\":" + std::to_string(kSampleText.size()),
	      std::string("\"codeFound\":1"), std::string("\"qrCodeDetectQrCodeNum\":\"all:1;qrcode:1\""),
	      std::string("\"codeType\":\"qrcode\""), std::string("\"decode3rdSdkType\":\"None\""),
	      std::string("\"spaceMark\":32"), std::string("\"constantOne\":1"), std::string("\"decodeSuccess\":1"),
	      std::string("\"width\":1280,\"height\":720"), std::string("\"qrCodeDetectResult\":\"score:0,coordinatex:")})
		EXPECT_NE(json.find(value), std::string::npos) << value << "\n" << json;
}

// By default (and with --extended, its old name) the line names the symbology and the step, and
// the JSON holds the full text, also one longer than the result record's field; --fixed is
// Process alone.
TEST(KxScan, DefaultGivesTheFullTextAndItsSymbologyFixedDoesNot)
{
	// By convention "--" only ends the options, so the second pass is a default run with the same
	// number of arguments as the first.
	for (const char* how : {"--extended", "--"}) {
		const ToolRun sample = Scan({how, KX_SAMPLE});
		ASSERT_EQ(sample.status, 0) << sample.err;
		EXPECT_NE(sample.out.find("format=QRCode step=pipeline text=" + kSampleText), std::string::npos) << sample.out;
	}
	const ToolRun fixed = Scan({"--fixed", KX_SAMPLE});
	ASSERT_EQ(fixed.lines().size(), 1u) << fixed.out;
	EXPECT_EQ(fixed.lines()[0].find(" format="), std::string::npos) << fixed.out;
	EXPECT_NE(fixed.lines()[0].find(" text=" + kSampleText), std::string::npos) << fixed.out;

	TempDir dir;
	const std::string text(1500, 'X');
	cv::Mat frame(720, 1280, CV_8UC1, cv::Scalar(190));
	// The code is centred: (1280 - 600) / 2 = 340 and (720 - 600) / 2 = 60. The copy writes
	// through a view into the frame, so the rendered code must be 600x600 with one 8-bit channel,
	// like the area it fills.
	kxtest::RenderQr(text, 600).copyTo(frame(cv::Rect(340, 60, 600, 600)));
	const std::string path = dir.file("long.png");
	ASSERT_TRUE(cv::imwrite(path, frame));
	const ToolRun run = Scan({"--json", path});
	ASSERT_EQ(run.status, 0) << run.out << run.err;
	EXPECT_NE(run.out.find("\"text\":\"" + text + "\""), std::string::npos) << run.out;
	EXPECT_NE(run.out.find("\"format\":\"QRCode\""), std::string::npos) << run.out;
	// The run succeeds and "text" is complete while the record's own length is 0. Callers that
	// need long texts must therefore read "text" and not "deCodeResult".
	EXPECT_NE(run.out.find("\"deCodeResultLen\":0"), std::string::npos) << run.out;
	// With --fixed the record's field is all there is: no text.
	EXPECT_EQ(Scan({"--json", "--fixed", path}).out.find("\"text\":"), std::string::npos);
}

// Each input that cannot be read is named with the reason, in text and JSON, and the others still
// run. A path the system refuses to look at (a name too long, a loop of links) once ended kxscan.
TEST(KxScan, UnreadableFilesAreNamedWithTheReasonAndTheOthersStillRun)
{
	TempDir dir;
	// The link points to itself, so resolving any path through it goes round until the system
	// gives up with its "too many levels" error.
	std::filesystem::create_symlink(dir.file("loop"), dir.file("loop"));
	const struct
	{
		// The first three differ in how far reading gets: an unknown extension, a PNG signature
		// followed by rubbish, and a picture extension with no picture signature. The 300-letter
		// folder name exceeds the usual limit of 255 bytes for one path component.
		std::string path, says;
	} cases[] = {
		{dir.write("notes.txt", "not a picture"), "not a picture or video that can be read"},
		{dir.write("broken.png", "\x89PNG\r\n\x1a\n but no more"),
	     "cannot read the picture: its data is damaged or cut short"},
		{dir.write("text.png", "hello"), "cannot read the picture: not a picture the image library reads"},
		{dir.file("missing.png"), "no such file or folder"},
		{dir.file(std::string(300, 'n') + "/a.png"), "cannot read it: File name too long"},
		{dir.file("loop/a.png"), "cannot read it: Too many levels of symbolic links"},
	};
	// The good sample stands both first and last, so its second result shows that scanning went on
	// after all the failures between them.
	std::vector<std::string> args{KX_SAMPLE};
	for (const auto& c : cases)
		args.push_back(c.path);
	args.push_back(KX_SAMPLE);
	const ToolRun run = Scan(args);
	// Unreadable input decides the exit status even though two inputs gave their text.
	EXPECT_EQ(run.status, 2);
	ASSERT_EQ(run.lines().size(), 2u) << run.out << run.err;
	for (const std::string& line : run.lines())
		EXPECT_NE(line.find("text=" + kSampleText), std::string::npos);
	for (const auto& c : cases)
		EXPECT_NE(run.err.find("kxscan: " + c.path + ": " + c.says + "\n"), std::string::npos)
			<< c.says << " in " << run.err;
	args.insert(args.begin(), "--json");
	const ToolRun json = Scan(args);
	EXPECT_EQ(json.status, 2);
	// In JSON mode the failures are records on the result stream too, in argument order. With six
	// cases that makes eight lines: the sample at 0 and 7, the errors at 1 to 6, hence the k + 1
	// below.
	ASSERT_EQ(json.lines().size(), 2u + std::size(cases)) << json.out;
	for (size_t k = 0; k < std::size(cases); ++k)
		EXPECT_EQ(json.lines()[k + 1], "{\"input\":\"" + cases[k].path + "\",\"error\":\"" + cases[k].says + "\"}");
	// The codecs' own complaints stay off the terminal; --verbose shows them.
	EXPECT_EQ(run.err.find("libpng"), std::string::npos) << run.err;
	// This is broken.png, whose valid signature gets it as far as the PNG decoder, so there is a
	// complaint to show.
	EXPECT_NE(Scan({"--verbose", cases[1].path}).err.find("libpng"), std::string::npos);
}

// Without permission: a picture in a folder that cannot be entered, a folder that cannot be read,
// and one inside a folder that is walked. Root passes every permission check, so as root kxscan
// runs without the capabilities that let it.
TEST(KxScan, InputsWithoutPermissionAreNamedWithTheReason)
{
	const bool root = geteuid() == 0;
	// A trial run on the harmless command "true". A nonzero status covers both a missing setpriv
	// and one that may not drop these capabilities, and either way the test cannot show anything
	// as root.
	if (root && std::system("setpriv --bounding-set=-dac_override,-dac_read_search true 2>/dev/null") != 0)
		GTEST_SKIP() << "setpriv cannot drop the capabilities here";
	TempDir dir;
	for (const char* folder : {"closed", "walked/closed"}) {
		std::filesystem::create_directories(dir.file(folder));
		std::filesystem::copy_file(KX_SAMPLE, dir.file(std::string(folder) + "/qr.png"));
	}
	std::filesystem::copy_file(KX_SAMPLE, dir.file("walked/open.png"));
	// Permissions are removed only after the pictures are in place, since copying into a closed
	// folder would fail for an ordinary user.
	for (const char* folder : {"closed", "walked/closed"})
		std::filesystem::permissions(dir.file(folder), std::filesystem::perms::none);
	// The order fixes the output lines checked below: 0 is the sample, 1 the picture in the closed
	// folder, 2 the closed folder itself, and 3 and 4 come from the walk.
	const std::vector<std::string> args{"--json", KX_SAMPLE, dir.file("closed/qr.png"), dir.file("closed"),
	                                    dir.file("walked")};
	const ToolRun run =
		root ? RunTool("setpriv",
	                   [&] {
						   // As root the tool is started through setpriv, so its path becomes an
						   // argument followed by the usual ones. A program started without these
						   // two capabilities in its bounding set meets the ordinary permission
						   // checks.
						   std::vector<std::string> all{"--bounding-set=-dac_override,-dac_read_search", KXSCAN};
						   all.insert(all.end(), args.begin(), args.end());
						   return all;
					   }())
			 : Scan(args);
	// Access is restored before any check, so an ASSERT that ends the test early does not leave
	// folders that cannot be entered or cleared.
	for (const char* folder : {"closed", "walked/closed"})
		std::filesystem::permissions(dir.file(folder), std::filesystem::perms::owner_all);
	EXPECT_EQ(run.status, 2) << run.err;
	const std::string denied = "Permission denied";
	for (const std::string& said : {dir.file("closed/qr.png") + ": cannot read it: " + denied,
	                                dir.file("closed") + ": cannot open the folder: " + denied,
	                                dir.file("walked/closed") + ": cannot open the folder: " + denied})
		EXPECT_NE(run.err.find("kxscan: " + said + "\n"), std::string::npos) << said << " in " << run.err;
	// Two scanned pictures and three refusals. The summary at the end counts only the two
	// pictures, the sample and walked/open.png.
	ASSERT_EQ(run.lines().size(), 5u) << run.out;
	EXPECT_NE(run.lines()[0].find("\"text\":\"" + kSampleText), std::string::npos);
	EXPECT_EQ(run.lines()[3],
	          "{\"input\":\"" + dir.file("walked/closed") + "\",\"error\":\"cannot open the folder: " + denied + "\"}");
	EXPECT_NE(run.lines()[4].find("{\"input\":\"" + dir.file("walked/open.png") + "\""), std::string::npos);
	EXPECT_TRUE(IsSummaryOf(run.err, 2));
}

// A frame the engine refuses is an error with the engine's message, not a picture without a code.
TEST(KxScan, RefusedFrameIsAnErrorWithTheEnginesMessage)
{
	TempDir dir;
	// The file itself is a valid picture and decodes; its width of 40000 is what the engine turns
	// down. This separates a refusal by the engine from the read errors tested above.
	const std::string wide = WriteBlank(dir, "wide.png", {40000, 10});
	const std::string says = wide + ": the engine refused the frame (40000x10): input framebuffer is Err.";
	const ToolRun text = Scan({wide, KX_SAMPLE});
	EXPECT_EQ(text.status, 2);
	EXPECT_NE(text.err.find("kxscan: " + says + "\n"), std::string::npos) << text.err;
	ASSERT_EQ(text.lines().size(), 1u) << text.out;
	EXPECT_NE(text.lines()[0].find(kSampleText), std::string::npos);
	EXPECT_TRUE(IsSummaryOf(text.err, 1)) << text.err; // the refused frame was not scanned

	// The same refusal with --fixed, so both ways of scanning report it alike. In JSON it is the
	// only output, with no result record beside it.
	const ToolRun json = Scan({"--json", "--fixed", wide});
	EXPECT_EQ(json.status, 2);
	EXPECT_EQ(json.out, "{\"input\":\"" + wide
	                        + "\",\"error\":\"the engine refused the frame (40000x10): input framebuffer is Err.\"}\n");
	const ToolRun classified = Scan({"--classify", wide});
	EXPECT_EQ(classified.status, 2);
	EXPECT_NE(
		classified.err.find("kxscan: " + wide + ": the engine did not classify the picture: input framebuffer is Err."),
		std::string::npos)
		<< classified.err;
}

TEST(KxScan, PictureWithoutCodeSaysSoAndExitsOne)
{
	TempDir dir;
	const ToolRun run = Scan({KX_SAMPLE, WriteBlank(dir, "plain.png")});
	// The sample did give its text, yet one picture without a code is enough for status 1. Status
	// 2 is kept for errors.
	EXPECT_EQ(run.status, 1);
	ASSERT_EQ(run.lines().size(), 2u);
	EXPECT_EQ(run.lines()[1], dir.file("plain.png") + ": no code");
}

TEST(KxScan, FoldersAreWalkedRecursivelyInOrder)
{
	TempDir dir;
	std::filesystem::create_directories(dir.file("b/c"));
	std::filesystem::copy_file(KX_SAMPLE, dir.file("b/c/sample.png"));
	// Written after the b tree although it is expected first, so the order of creation cannot
	// produce the expected output by accident.
	WriteBlank(dir, "a.png");
	dir.write("b/readme.txt", "skipped");
	const ToolRun run = Scan({dir.path()});
	// The 1 comes from the blank picture. The text file is passed over in silence here, whereas
	// naming such a file directly is an error with status 2.
	EXPECT_EQ(run.status, 1);
	ASSERT_EQ(run.lines().size(), 2u) << run.out;
	EXPECT_EQ(run.lines()[0], dir.file("a.png") + ": no code");
	EXPECT_EQ(run.lines()[1].rfind(dir.file("b/c/sample.png") + ": qrcode", 0), 0u) << run.lines()[1];
	EXPECT_EQ(run.err.find('\r'), std::string::npos); // no progress line when standard error is not a terminal
}

// A usage error is one line and a pointer to --help, not the whole text.
TEST(KxScan, UsageErrorsExitTwoAndHelpExplains)
{
	// Apart from the empty list and the --annotate without its folder, each entry includes the
	// readable sample, so the options alone must cause the error.
	const std::vector<std::string> wrong[] = {{},
	                                          {"--frobnicate", KX_SAMPLE},
	                                          {"--annotate"},
	                                          {"--picture", "x", KX_SAMPLE}, // only with --classify
	                                          {"--formats", "QRCode,Nonsense", KX_SAMPLE},
	                                          {"--classify", "--extended", KX_SAMPLE},
	                                          {"--fixed", "--stream", KX_SAMPLE},
	                                          {"--fixed", "--formats", "ean13", KX_SAMPLE},
	                                          {"-j", "many", KX_SAMPLE},
	                                          {"--resume", "earlier.jsonl", KX_SAMPLE}, // only with --json
	                                          {"--raw", "--json", KX_SAMPLE},
	                                          {"--frame", "12", KX_SAMPLE}};
	for (const auto& args : wrong) {
		const ToolRun run = Scan(args);
		EXPECT_EQ(run.status, 2) << run.err;
		// Nothing may reach the result stream: the arguments are judged before any picture is
		// scanned.
		EXPECT_EQ(run.out, "");
		EXPECT_EQ(run.err.rfind("kxscan: ", 0), 0u) << run.err;
		// Everything after the first newline must equal the pointer exactly, which holds the whole
		// message to two lines.
		EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), "Try 'kxscan --help' for more information.\n") << run.err;
	}
	EXPECT_NE(Scan({"--formats", "QRCode,Nonsense", KX_SAMPLE}).err.find("Nonsense"), std::string::npos);
	const ToolRun help = Scan({"--help"});
	EXPECT_EQ(help.status, 0);
	EXPECT_EQ(help.out.rfind("usage: kxscan", 0), 0u);
	for (const char* option :
	     {"--json", "--annotate", "--extended", "--fixed", "--classify", "--picture", "--verbose", "--raw", "--quiet",
	      "--formats", "--stream", "--jobs", "--resume", "--man", "Exit status"})
		EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST(KxScan, AnnotatedPictureHasTheFramesSizeAndTheRegionIsWritten)
{
	TempDir dir;
	const ToolRun run = Scan({"--annotate", dir.file("ann"), KX_SAMPLE});
	ASSERT_EQ(run.status, 0) << run.err;
	// Reading unchanged keeps the stored channel count. The default mode converts to three
	// channels, which would make the channel checks here meaningless.
	const cv::Mat annotated = cv::imread(dir.file("ann/sample.png"), cv::IMREAD_UNCHANGED);
	const cv::Mat sample = cv::imread(KX_SAMPLE, cv::IMREAD_UNCHANGED);
	ASSERT_FALSE(annotated.empty());
	EXPECT_EQ(annotated.size(), sample.size());
	EXPECT_EQ(annotated.channels(), 3); // colour marks on the gray frame
	const cv::Mat region = cv::imread(dir.file("ann/sample.region0.png"), cv::IMREAD_UNCHANGED);
	ASSERT_FALSE(region.empty());
	EXPECT_EQ(region.channels(), 1);
}

TEST(KxScan, ClassifyPrintsTheClassAndWritesTheExportedPicture)
{
	TempDir dir;
	const ToolRun run = Scan({"--classify", "--picture", dir.file("pic"), KX_SAMPLE});
	ASSERT_EQ(run.status, 0) << run.err;
	ASSERT_EQ(run.lines().size(), 1u);
	const std::string line = run.lines()[0];
	ASSERT_EQ(line.rfind(std::string(KX_SAMPLE) + ": class ", 0), 0u) << line;
	// ": class " is 8 characters long, so this index lands on the digit right after it.
	const char cls = line[std::string(KX_SAMPLE).size() + 8];
	// Either class passes, so the test does not depend on the model's verdict; it checks that the
	// wording, and for class 0 the exported picture, agree with the digit.
	EXPECT_TRUE(cls == '0' || cls == '1') << line;
	EXPECT_NE(line.find(cls == '0' ? " (shows a code)" : " (shows no code)"), std::string::npos) << line;
	if (cls == '0') { // only class 0 is exported, scaled to at most 550 pixels a side
		const cv::Mat picture = cv::imread(dir.file("pic/sample.png"), cv::IMREAD_UNCHANGED);
		ASSERT_FALSE(picture.empty()) << line;
		// The 1280x720 sample scaled to 550 wide is 720 * 550 / 1280 = 309.4 high, cut to 309.
		EXPECT_EQ(picture.size(), cv::Size(550, 309));
		EXPECT_NE(line.find("(550x309)"), std::string::npos) << line;
	}
}

TEST(KxScan, VideoFramesAreScannedOneLineEach)
{
	TempDir dir;
	const std::string video = dir.file("clip.avi");
	const cv::Mat sample = cv::imread(KX_SAMPLE, cv::IMREAD_GRAYSCALE);
	{
		// The writer lives in its own block because the file is only completed when it is
		// destroyed, and that must happen before kxscan opens it. The final false lets it take
		// one-channel frames.
		cv::VideoWriter writer(video, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 5, sample.size(), false);
		ASSERT_TRUE(writer.isOpened());
		writer.write(cv::Mat(sample.size(), CV_8UC1, cv::Scalar(128)));
		writer.write(sample);
	}
	const ToolRun run = Scan({video});
	EXPECT_EQ(run.status, 0) << run.err; // a video counts when any frame gave a text
	ASSERT_EQ(run.lines().size(), 2u) << run.out;
	// Frames are numbered from 0 with six digits after the path. The blank frame still gets its
	// line, so line and frame numbers stay in step.
	EXPECT_EQ(run.lines()[0], video + "#000000: no code");
	EXPECT_NE(run.lines()[1].find(video + "#000001: qrcode"), std::string::npos) << run.lines()[1];
}

TEST(KxScan, VerboseOpensTheEnginesDebugLog)
{
	const ToolRun verbose = Scan({"--verbose", KX_SAMPLE});
	EXPECT_EQ(verbose.status, 0);
	EXPECT_NE(verbose.err.find("SYNC_DDK_TIME , "), std::string::npos) << verbose.err.substr(0, 2000);
	EXPECT_NE(verbose.err.find("ProcessExtended() enter"), std::string::npos);
	// However much is logged, the result stream still holds just the one result line. The cut to
	// 2000 characters only keeps a failure message readable.
	ASSERT_EQ(verbose.lines().size(), 1u) << verbose.out.substr(0, 2000);
}

// A broken install is not an empty picture: one line naming the vendor root and what is missing.
TEST(KxScan, InitFailureExitsTwoNamingTheVendorRoot)
{
	TempDir vendor;
	// Each fault is planted in a full copy of the vendor tree, so the real one stays intact for
	// the other tests.
	std::filesystem::copy(KX_VENDOR_ROOT_DEFAULT, vendor.path(), std::filesystem::copy_options::recursive);
	const std::string removed = vendor.file("etc/KXscanCode/codeResolution_quantized.bin");
	ASSERT_TRUE(std::filesystem::remove(removed));
	// A damaged model file the manifest catches; one without a manifest that the adapter refuses;
	// an adapter library cut short, which the loader would map past its end.
	TempDir damaged, unchecked, cut;
	for (const TempDir* d : {&damaged, &unchecked, &cut})
		std::filesystem::copy(KX_VENDOR_ROOT_DEFAULT, d->path(), std::filesystem::copy_options::recursive);
	const std::string detector = "etc/KXscanCode/codeDetect_quantized.bin";
	// The size stays the same and the manifest stays in place, so only the checksum can reveal
	// this change.
	FlipByte(damaged.file(detector), 100);
	// With the manifest gone there is no checksum to stop the file first, so it reaches the
	// adapter. Flipping the byte at offset 0 then spoils the magic that the adapter looks for.
	ASSERT_TRUE(std::filesystem::remove(unchecked.file("etc/KXscanCode/SHA256SUMS")));
	FlipByte(unchecked.file(detector), 0);
	const std::string adapterLibrary = cut.file("lib64/libPmNNAdapter.so");
	std::filesystem::resize_file(adapterLibrary, 8192); // inside the loaded code, past the headers
	const struct
	{
		std::string root, says;
	} cases[] = {
		{vendor.file("absent"), vendor.file("absent") + ": no such folder"},
		{vendor.path(), vendor.path() + ": cannot read " + removed},
		{damaged.path(), damaged.path() + ": model file " + damaged.file(detector) + " differs from its SHA-256 in "
	                         + damaged.file("etc/KXscanCode/SHA256SUMS") + " (damaged or replaced)"},
		{unchecked.path(),
	     unchecked.path() + ": the adapter refused the model file " + unchecked.file(detector) + " ("
	         + std::to_string(std::filesystem::file_size(unchecked.file(detector)))
	         + " bytes): model codeDetect refused: model buffer is not a KXNN container (wrong magic)"},
		{cut.path(), cut.path() + ": getHandle(), failed to load lib " + adapterLibrary + " : "},
	};
	// Each case points the tool to its own root through the environment. The sample is readable,
	// so a failure can only come from the start of the engine.
	for (const auto& c : cases) {
		const ToolRun run = RunTool(KXSCAN, {"--json", KX_SAMPLE}, "KX_VENDOR_ROOT=" + c.root);
		EXPECT_EQ(run.status, 2) << run.err;
		EXPECT_EQ(run.out, "");
		// The value that Init returned stands between these two parts and is deliberately left out
		// of the comparison.
		const std::string head = "kxscan: the engine did not start: Init returned ",
						  tail = " with the vendor root " + c.says + "\n";
		EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
		// The tail is searched without its newline because the cut library's message goes on with
		// the loader's own words, which are not fixed here.
		EXPECT_NE(run.err.find(tail.substr(0, tail.size() - 1)), std::string::npos) << run.err;
		// The first newline must also be the last character, which proves that the whole report is
		// a single line.
		EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
	}
}

TEST(KxScan, SampleIsWhatTheGeneratorMakes)
{
	TempDir dir;
	ASSERT_EQ(RunTool(KX_MAKE_SAMPLE, {dir.file("made.png")}).status, 0);
	const cv::Mat made = cv::imread(dir.file("made.png"), cv::IMREAD_UNCHANGED);
	const cv::Mat shipped = cv::imread(KX_SAMPLE, cv::IMREAD_UNCHANGED);
	ASSERT_EQ(made.size(), cv::Size(1280, 720));
	// The sizes must agree before the comparison, since cv::norm throws on pictures of different
	// sizes.
	ASSERT_EQ(shipped.size(), made.size());
	// This norm is the largest difference at any pixel, so 0 means identical pixels. Comparing
	// decoded pictures and not file bytes allows for PNG encoders that compress differently.
	EXPECT_EQ(cv::norm(made, shipped, cv::NORM_INF), 0.0);
}

} // namespace
