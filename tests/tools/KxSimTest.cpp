// SPDX-License-Identifier: Apache-2.0
// The camera loop simulator's parts: the renderer's ground truth, determinism, the zoom loop and
// the measures.
#include "bench/kxsim/CameraLoop.h"
#include "bench/kxsim/Measures.h"
#include "bench/kxsim/Renderer.h"
#include "bench/kxsim/Scene.h"
#include "bench/kxsim/ZoomController.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace kxsim;

const char* const kFirst = "https://kx.example/first";
const char* const kSecond = "https://kx.example/second-code";

Segment Held(const char* text, uint64_t seed, int frames, double distance)
{
	//                 clip  kind         seed  frames text  side turn motion        from      to        view az pan fol sway
	return Segment{"test", Kind::Cut, seed, frames, text, 4.0, 10, Motion::Hold, distance, distance, 12, 40, 0, 0, 0.2,
	               // gain dim  well  exposure gamma
	               0.8, 0, 1500, 16.7, 2.2};
}

Clip MakeClip(std::vector<Segment> segments)
{
	Clip clip{"test", Kind::Cut, 1, {}, {}};
	for (Segment& s : segments) {
		clip.firstFrames.push_back(clip.frames());
		clip.segments.push_back(s);
	}
	return clip;
}

const Clip& TableClip(const std::string& name)
{
	for (const Clip& c : SceneTable())
		if (c.name == name)
			return c;
	throw std::runtime_error("no clip " + name);
}

uint64_t Hash(const cv::Mat& gray)
{
	uint64_t h = 1469598103934665603ull;
	for (int y = 0; y < gray.rows; ++y)
		for (int x = 0; x < gray.cols; ++x)
			h = (h ^ gray.at<uint8_t>(y, x)) * 1099511628211ull;
	return h;
}

TEST(KxSim, ZXingReadsTheRenderedCodeAtItsTrueCorners)
{
	const Clip clip = MakeClip({Held(kFirst, 7, 2, 0.3)});
	const ClipRenderer renderer(clip);
	for (double zoom : {1.0, 1.7}) {
		const Frame frame = renderer.render(1, zoom);
		ASSERT_TRUE(frame.truth.inView);
		const ZXing::ImageView view(frame.gray.data, frame.gray.cols, frame.gray.rows, ZXing::ImageFormat::Lum);
		const ZXing::Results results = ZXing::ReadBarcodes(view);
		ASSERT_EQ(results.size(), 1u) << "zoom " << zoom;
		EXPECT_EQ(results[0].text(), kFirst);
		const auto& pos = results[0].position();
		// zxing-cpp gives the symbol's outer corners in whole pixels, in the same order.
		for (int i = 0; i < 4; ++i)
			EXPECT_LT(std::hypot(pos[i].x - frame.truth.corners[static_cast<size_t>(i)].x,
			                     pos[i].y - frame.truth.corners[static_cast<size_t>(i)].y),
			          2.0)
				<< "corner " << i << " at zoom " << zoom;
	}
	// A digital zoom about the centre scales the truth about the centre.
	const FrameTruth one = TruthOf(clip, 1, 1.0), two = TruthOf(clip, 1, 2.0);
	const cv::Point2f centre((kFrameWidth - 1) / 2.0f, (kFrameHeight - 1) / 2.0f);
	for (size_t i = 0; i < 4; ++i) {
		const cv::Point2f scaled = centre + (one.corners[i] - centre) * 2.0f;
		EXPECT_NEAR(two.corners[i].x, scaled.x, 1e-2);
		EXPECT_NEAR(two.corners[i].y, scaled.y, 1e-2);
	}
}

TEST(KxSim, InViewWhenEveryCornerIsInsideTheFrame)
{
	const cv::Size frame(100, 50);
	const struct
	{
		float x, y; // the last corner; the others are well inside
		bool inView;
	} cases[] = {{50, 25, true},     {0, 0, true},       {99, 49, true},    {-0.1f, 25, false},
	             {99.1f, 25, false}, {50, -0.5f, false}, {50, 49.2f, false}};
	for (const auto& c : cases)
		EXPECT_EQ(InView({cv::Point2f(10, 10), cv::Point2f(20, 10), cv::Point2f(20, 20), cv::Point2f(c.x, c.y)}, frame),
		          c.inView)
			<< c.x << "," << c.y;

	// A pan: out of view, then in view for one stretch, then out again.
	const Clip& pan = TableClip("pan-1");
	std::vector<bool> seen;
	for (int f = 0; f < pan.frames(); ++f)
		seen.push_back(TruthOf(pan, f, 1.0).inView);
	EXPECT_FALSE(seen.front());
	EXPECT_FALSE(seen.back());
	int changes = 0;
	for (size_t i = 1; i < seen.size(); ++i)
		changes += seen[i] != seen[i - 1];
	EXPECT_EQ(changes, 2);
}

TEST(KxSim, TheSameSeedGivesTheSameFrames)
{
	const Clip& clip = TableClip("shake-1");
	const ClipRenderer a(clip), b(clip);
	const uint64_t five = Hash(a.render(5, 1.0).gray);
	EXPECT_EQ(Hash(b.render(5, 1.0).gray), five);
	EXPECT_EQ(Hash(a.render(5, 2.5).gray), Hash(b.render(5, 2.5).gray));
	b.render(9, 1.0);
	EXPECT_EQ(Hash(b.render(5, 1.0).gray), five) << "a frame does not depend on the frames drawn before";
	EXPECT_NE(Hash(a.render(6, 1.0).gray), five);
	EXPECT_NE(Hash(a.render(5, 1.2).gray), five);
	Segment other = clip.segments[0];
	other.seed += 1;
	EXPECT_NE(Hash(ClipRenderer(MakeClip({other})).render(5, 1.0).gray), five);
}

TEST(KxSim, ZoomFollowsTheRatioWithinLimitsAndSmoothly)
{
	ZoomSettings s;
	s.latencyFrames = 1;
	s.timeConstantS = 0.1;
	s.lostFrames = 3;
	const double alpha = 1 - std::exp(-1.0 / (s.framesPerSecond * s.timeConstantS));
	ZoomController zoom(s);
	zoom.update(1.0, true, 10.0); // asks for 10x: limited to 4x
	EXPECT_NEAR(zoom.zoom(), 1 + alpha * 3, 1e-9);
	for (int i = 0; i < 200; ++i)
		zoom.update(zoom.zoom(), true, 10.0);
	EXPECT_NEAR(zoom.zoom(), 4.0, 1e-6);
	zoom.update(4.0, true, 1.0); // the code is big enough: the zoom stays
	EXPECT_NEAR(zoom.zoom(), 4.0, 1e-6);
	zoom.update(4.0, false, 0);
	zoom.update(4.0, false, 0); // lost, but not for long: it stays
	EXPECT_NEAR(zoom.zoom(), 4.0, 1e-6);
	zoom.update(4.0, false, 0); // lost for lostFrames: back toward 1x, smoothly
	EXPECT_NEAR(zoom.zoom(), 4.0 - alpha * 3, 1e-9);

	// The ratio is relative to the zoom of the frame it answers; a request arrives latencyFrames later.
	s.latencyFrames = 2;
	ZoomController late(s);
	late.update(1.0, true, 2.0);
	EXPECT_EQ(late.zoom(), 1.0);
	late.update(1.0, true, 1.5);
	EXPECT_NEAR(late.zoom(), 1 + alpha * 1.0, 1e-9);
	for (int i = 0; i < 200; ++i)
		late.update(2.0, true, 1.5);
	EXPECT_NEAR(late.zoom(), 3.0, 1e-6);
}

// Reads what the script says for each frame and records what it was told.
class ScriptedReader : public Reader
{
public:
	explicit ScriptedReader(std::map<int, std::string> script, float ratio = 0)
		: script_(std::move(script)), ratio_(ratio)
	{}
	std::string name() const override { return "scripted"; }
	bool givesZoom() const override { return true; }
	FrameRead read(const cv::Mat&, const FrameContext& context) override
	{
		contexts.push_back(context);
		FrameRead r;
		const auto it = script_.find(frame_++);
		if (it != script_.end() && !it->second.empty())
			r.texts.push_back(it->second);
		r.found = ratio_ > 0;
		r.zoomRatio = ratio_;
		return r;
	}
	std::vector<FrameContext> contexts;

private:
	std::map<int, std::string> script_;
	float ratio_;
	int frame_ = 0;
};

TEST(KxSim, MeasuresOfAScriptedRun)
{
	const Clip clip = MakeClip({Held(kFirst, 11, 6, 0.3), Held(kSecond, 12, 5, 0.35)});
	const ClipRenderer renderer(clip);
	std::vector<Frame> plain;
	for (int i = 0; i < clip.frames(); ++i)
		plain.push_back(renderer.render(i, 1.0));
	// First code: read at frame 2, missed at 3, wrong at 4, read at 5. After the cut (frame 6) the
	// old text is wrong; the new one is read from frame 8 on.
	ScriptedReader reader(
		{{2, kFirst}, {4, "noise"}, {5, kFirst}, {6, kFirst}, {8, kSecond}, {9, kSecond}, {10, kSecond}});
	const std::vector<FrameRecord> records = RunClip(renderer, plain, reader, false, 77);
	ASSERT_EQ(records.size(), 11u);
	ASSERT_EQ(reader.contexts.size(), 11u);
	EXPECT_TRUE(reader.contexts[0].clipStart);
	EXPECT_TRUE(reader.contexts[6].sceneChanged);
	for (size_t i = 0; i < reader.contexts.size(); ++i) {
		EXPECT_EQ(reader.contexts[i].stream, 77u);
		EXPECT_EQ(reader.contexts[i].clipStart, i == 0);
		EXPECT_EQ(reader.contexts[i].sceneChanged, i == 6);
	}

	const std::vector<Episode> episodes = EpisodesOf(records);
	ASSERT_EQ(episodes.size(), 2u);
	EXPECT_EQ(episodes[0].enter, 0);
	EXPECT_EQ(episodes[0].firstRead, 2);
	EXPECT_EQ(episodes[0].framesToRead, 2);
	EXPECT_GE(episodes[0].msToRead, 2000.0 / 30);
	EXPECT_LT(episodes[0].msToRead, 2000.0 / 30 + 50);
	EXPECT_EQ(episodes[0].held, 3); // frames 3, 4, 5
	EXPECT_EQ(episodes[0].heldRead, 1);
	EXPECT_EQ(episodes[0].wrongFrames, 1);
	EXPECT_EQ(episodes[1].enter, 6);
	EXPECT_EQ(episodes[1].firstRead, 8);
	EXPECT_EQ(episodes[1].framesToRead, 2);
	EXPECT_EQ(episodes[1].held, 2);
	EXPECT_EQ(episodes[1].heldRead, 2);
	EXPECT_EQ(episodes[1].wrongFrames, 1);

	// A reader that never reads: its codes count as never read.
	ScriptedReader silent({});
	std::vector<FrameRecord> all = records;
	for (FrameRecord& r : RunClip(renderer, plain, silent, false, 78)) {
		r.reader = "silent";
		all.push_back(r);
	}
	const std::vector<Summary> summaries = Summarise(all);
	ASSERT_EQ(summaries.size(), 4u); // cut and all, for each reader
	const Summary& read = summaries[0];
	EXPECT_EQ(read.kind, "cut");
	EXPECT_EQ(read.reader, "scripted");
	EXPECT_EQ(read.codes, 2);
	EXPECT_EQ(read.read, 2);
	EXPECT_EQ(read.medianFrames, 2);
	EXPECT_EQ(read.held, 5);
	EXPECT_EQ(read.heldRead, 3);
	EXPECT_EQ(read.wrongFrames, 2);
	EXPECT_EQ(read.frames, 11);
	const Summary& none = summaries[1];
	EXPECT_EQ(none.reader, "silent");
	EXPECT_EQ(none.read, 0);
	EXPECT_EQ(none.medianFrames, kNever);
	EXPECT_EQ(summaries[3].kind, "all");
	// The held frames by blur add up to the held frames, band by band as their blur says.
	kxsim::Held byBlur;
	for (const kxsim::Held& h : read.heldByBlur)
		byBlur.add(h);
	EXPECT_EQ(byBlur.frames, read.held);
	EXPECT_EQ(byBlur.read, read.heldRead);
	int inBand[kBlurBands] = {};
	for (const FrameRecord& r : records)
		if (r.truth.inView && ((r.truth.segment == 0 && r.frame > 2) || (r.truth.segment == 1 && r.frame > 8)))
			++inBand[BlurBand(r.truth.motionPixels)];
	for (int b = 0; b < kBlurBands; ++b)
		EXPECT_EQ(read.heldByBlur[b].frames, inBand[b]) << b;

	// Frame by frame: the silent reader loses every frame the scripted one reads, and both codes'
	// first reads; the other way round it loses nothing.
	const Against silentAgainst = Compare(all, "silent", "scripted");
	EXPECT_EQ(silentAgainst.framesLost, 5); // frames 2, 5, 8, 9, 10
	EXPECT_EQ(silentAgainst.framesGained, 0);
	EXPECT_EQ(silentAgainst.codesLater, 2);
	EXPECT_EQ(silentAgainst.codes, 2);
	const Against scriptedAgainst = Compare(all, "scripted", "silent");
	EXPECT_EQ(scriptedAgainst.framesLost, 0);
	EXPECT_EQ(scriptedAgainst.framesGained, 5);
	EXPECT_EQ(scriptedAgainst.codesLater, 0);
}

TEST(KxSim, BlurBandsSplitAtTwoFourAndEightPixels)
{
	const std::pair<double, int> cases[] = {{0.0, 0}, {1.99, 0}, {2.0, 1}, {3.9, 1},
	                                        {4.0, 2}, {7.99, 2}, {8.0, 3}, {40.0, 3}};
	for (const auto& [blur, band] : cases)
		EXPECT_EQ(BlurBand(blur), band) << blur;
}

TEST(KxSim, TheZoomLoopRendersTheNextFramesAtTheAskedZoom)
{
	const Clip clip = MakeClip({Held(kFirst, 13, 8, 0.6)});
	const ClipRenderer renderer(clip);
	std::vector<Frame> plain;
	for (int i = 0; i < clip.frames(); ++i)
		plain.push_back(renderer.render(i, 1.0));
	ScriptedReader asksTwice({}, 2.0f);
	const std::vector<FrameRecord> loop = RunClip(renderer, plain, asksTwice, true, 1);
	const std::vector<FrameRecord> still = RunClip(renderer, plain, asksTwice, false, 2);
	EXPECT_EQ(loop[0].zoom, 1.0);
	EXPECT_EQ(loop[1].zoom, 1.0); // a request takes two frames to arrive
	for (size_t i = 2; i < loop.size(); ++i) {
		EXPECT_GT(loop[i].zoom, loop[i - 1].zoom);
		EXPECT_LE(loop[i].zoom, 4.0);
		EXPECT_NEAR(loop[i].truth.sidePixels / still[i].truth.sidePixels, loop[i].zoom, 1e-3);
		EXPECT_EQ(still[i].zoom, 1.0);
	}
	EXPECT_EQ(loop.back().reader, "scripted+zoom");
}

} // namespace
