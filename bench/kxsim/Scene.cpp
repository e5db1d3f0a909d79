// SPDX-License-Identifier: Apache-2.0
#include "bench/kxsim/Scene.h"

namespace kxsim {

namespace {

// Holds the fixed scene table and turns its flat rows into clips. BuildTable() walks kRows once
// and joins neighbouring rows of the same clip name, so a cut becomes one clip with two segments.
// Each clip keeps the first frame of every segment, which segmentAt() later searches to map a
// frame number back to its segment. SceneTable() builds the list on the first call and hands out
// the same one from then on.
const char* const kShort = "https://kx.example/p/42";
const char* const kShop = "https://shop.example.com/item?id=4711&src=poster";
const char* const kWifi = "WIFI:S:Office-5G;T:WPA;P:correct-horse-battery-staple;;";
const char* const kTicket = "TICKET 2026-07-14 ROW 12 SEAT 34 GATE B ORDER 88231-77 "
							"https://tickets.example.org/v/88231";
const char* const kCard = "BEGIN:VCARD\nVERSION:3.0\nN:Lindqvist;Maja\nORG:Example Logistics\nTEL:+46-31-555-0142\n"
						  "EMAIL:maja.lindqvist@example.se\nURL:https://example.se/maja\nEND:VCARD";

// One-letter names keep a table row on one line. Kind is what results are grouped by, while the
// motion column sets the camera path: the low-light rows are D but move with MA.
constexpr Kind A = Kind::Approach, P = Kind::Pan, S = Kind::Shake, L = Kind::LightChange, D = Kind::LowLight,
			   C = Kind::Cut;
// A symbol's side in pixels at zoom 1 is about 1000 * side / distance, before the tilt of the
// view. approach-1 grows from 1000 * 0.040 / 0.80 = 50 pixels to 1000 * 0.040 / 0.155 = 258.
constexpr Motion MA = Motion::Approach, MP = Motion::Pan, MH = Motion::Hold;

// One segment a row; rows of a clip follow each other. Columns as in Segment.
const Segment kRows[] = {
	// clip         kind seed frames text   side turn motion from  to    view az   pan  fol  sway gain  dim   well  exp  gamma
	{"approach-1", A, 501, 60, kShop, 4.0, 8, MA, 0.80, 0.155, 8, 30, 0, 0, 1.0, 0.85, 0, 1500, 16.7, 2.2},
	{"approach-2", A, 502, 60, kTicket, 5.0, -5, MA, 1.00, 0.19, 18, 200, 0, 0, 1.5, 0.60, 0, 1500, 16.7, 2.2},
	{"approach-3", A, 503, 60, kCard, 6.0, 15, MA, 1.15, 0.23, 12, 110, 0, 0, 1.0, 0.40, 0, 1200, 33.3, 2.0},
	{"approach-4", A, 504, 60, kWifi, 3.5, -12, MA, 0.70, 0.135, 25, 300, 0, 0, 1.2, 0.70, 0, 1500, 16.7, 2.2},
	{"approach-5", A, 505, 60, kCard, 5.5, 4, MA, 1.10, 0.21, 6, 60, 0, 0, 0.8, 0.50, 0, 1200, 33.3, 2.0},
	{"pan-1", P, 511, 60, kShop, 4.5, 3, MP, 0.40, 0.40, 10, 60, 0, 1.0, 0.3, 0.90, 0, 1500, 8.3, 2.2},
	{"pan-2", P, 512, 90, kShort, 3.5, -10, MP, 0.30, 0.30, 15, 250, 160, 0.5, 0.3, 0.70, 0, 1500, 16.7, 2.2},
	{"pan-3", P, 513, 60, kWifi, 5.0, 20, MP, 0.45, 0.45, 5, 140, 90, 0.3, 0.3, 0.50, 0, 1200, 16.7, 2.0},
	{"shake-1", S, 521, 60, kShop, 5.0, 0, MH, 0.30, 0.30, 10, 300, 0, 0, 2.0, 0.80, 0, 1500, 16.7, 2.2},
	{"shake-2", S, 522, 60, kTicket, 6.0, 12, MH, 0.40, 0.40, 20, 20, 0, 0, 3.0, 0.60, 0, 1500, 16.7, 2.2},
	{"shake-3", S, 523, 60, kShort, 3.0, -20, MH, 0.25, 0.25, 5, 170, 0, 0, 1.5, 0.45, 0, 1200, 33.3, 2.0},
	{"light-1", L, 531, 60, kShop, 4.5, 5, MH, 0.35, 0.35, 10, 80, 0, 0, 0.6, 0.80, 0.10, 800, 16.7, 2.2},
	{"light-2", L, 532, 60, kTicket, 5.0, -8, MH, 0.40, 0.40, 25, 230, 0, 0, 0.6, 0.70, 0.10, 800, 16.7, 2.2},
	{"light-3", L, 533, 60, kWifi, 3.5, 30, MH, 0.30, 0.30, 15, 350, 0, 0, 0.8, 1.00, 0.12, 800, 16.7, 2.2},
	{"lowlight-1", D, 541, 60, kShop, 4.0, 2, MA, 0.50, 0.33, 10, 120, 0, 0, 1.0, 0.10, 0, 250, 33.3, 1.0},
	{"lowlight-2", D, 542, 60, kTicket, 5.0, -15, MA, 0.55, 0.35, 15, 10, 0, 0, 1.0, 0.15, 0, 250, 33.3, 1.2},
	{"lowlight-3", D, 543, 60, kWifi, 3.5, 10, MA, 0.45, 0.30, 8, 260, 0, 0, 1.0, 0.25, 0, 300, 33.3, 1.4},
	{"lowlight-4", D, 544, 60, kCard, 6.0, -6, MA, 0.60, 0.40, 12, 200, 0, 0, 1.0, 0.12, 0, 250, 33.3, 1.0},
	{"lowlight-5", D, 545, 60, kShort, 3.0, 22, MA, 0.40, 0.28, 20, 330, 0, 0, 1.2, 0.20, 0, 250, 33.3, 1.2},
	{"cut-1", C, 551, 30, kShort, 4.0, 5, MH, 0.30, 0.30, 10, 40, 0, 0, 0.7, 0.80, 0, 1500, 16.7, 2.2},
	{"cut-1", C, 5511, 30, kWifi, 5.0, -12, MH, 0.35, 0.35, 20, 190, 0, 0, 0.7, 0.60, 0, 1500, 16.7, 2.2},
	{"cut-2", C, 552, 30, kShop, 4.5, 10, MH, 0.35, 0.35, 15, 300, 0, 0, 0.7, 0.70, 0, 1500, 16.7, 2.2},
	{"cut-2", C, 5521, 30, kTicket, 6.0, 0, MH, 0.40, 0.40, 8, 90, 0, 0, 0.7, 0.70, 0, 1500, 16.7, 2.2},
	{"cut-3", C, 553, 30, kTicket, 6.0, -5, MH, 0.40, 0.40, 12, 210, 0, 0, 0.7, 0.80, 0, 1500, 16.7, 2.2},
	{"cut-3", C, 5531, 30, kShop, 4.5, 18, MH, 0.30, 0.30, 10, 15, 0, 0, 0.7, 0.30, 0, 1000, 33.3, 2.0},
};

// Only the clip before is compared, so the rows of one clip must stay next to each other; a row
// put elsewhere would start a second clip of the same name.
std::vector<Clip> BuildTable()
{
	std::vector<Clip> clips;
	for (const Segment& row : kRows) {
		if (clips.empty() || clips.back().name != row.clip) {
			// The size is taken before the push, so ids start at 1. The kind comes from the clip's
			// first row.
			clips.push_back({row.clip, row.kind, static_cast<uint32_t>(clips.size() + 1), {}, {}});
		}
		Clip& clip = clips.back();
		// This must come before the segment is added: frames() then sums only the earlier
		// segments. For cut-1 it gives 0, then 30.
		clip.firstFrames.push_back(clip.frames());
		clip.segments.push_back(row);
	}
	return clips;
}

} // namespace

const char* KindName(Kind kind)
{
	switch (kind) {
	case Kind::Approach: return "approach";
	case Kind::Pan: return "pan";
	case Kind::Shake: return "shake";
	case Kind::LightChange: return "light change";
	case Kind::LowLight: return "low light";
	case Kind::Cut: return "cut";
	}
	// Reached only by a value outside the enum. Without a default case, compilers can warn about a
	// kind that has no name yet.
	return "?";
}

int Clip::frames() const
{
	int n = 0;
	for (const Segment& s : segments)
		n += s.frames;
	return n;
}

// The last segment starting at or before the frame wins, which relies on firstFrames ascending. In
// cut-1, frame 29 gives 0 and frame 30 gives 1. A frame past the end gives the last segment, a
// negative one the first.
int Clip::segmentAt(int frame) const
{
	int index = 0;
	for (size_t i = 0; i < firstFrames.size(); ++i)
		if (frame >= firstFrames[i])
			index = static_cast<int>(i);
	return index;
}

const std::vector<Clip>& SceneTable()
{
	// Built on first use from kRows, whose strings are set up during static initialization, so
	// call this from main() onwards. The clips live until the program ends, so references to them
	// may be kept.
	static const std::vector<Clip> table = BuildTable();
	return table;
}

} // namespace kxsim
