// SPDX-License-Identifier: Apache-2.0
#pragma once

// The fixed scenes: clips of a hand-held camera looking at a QR code printed on a surface.

#include <cstdint>
#include <string>
#include <vector>

namespace kxsim {

// Frames of every clip: 1280 x 720 at 30 a second, a pinhole of 1000 pixels' focal length at
// zoom 1 (65 degrees across).
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;
constexpr double kFramesPerSecond = 30.0;
constexpr double kFocalPixels = 1000.0;

enum class Kind
{
	Approach,
	Pan,
	Shake,
	LightChange,
	LowLight,
	Cut
};
constexpr int kKinds = 6;
const char* KindName(Kind kind);

enum class Motion
{
	Approach, // the hand moves toward the code
	Pan,      // the aim sweeps over the surface: the code enters, crosses, leaves
	Hold      // a held view, the hand swaying
};

// One stretch of a clip: a code on a surface, a light, a camera path.
struct Segment
{
	std::string clip; // the clip it belongs to
	Kind kind;
	uint64_t seed; // surface, hand sway, noise
	int frames;
	// The code.
	std::string text;
	double sideCm;  // printed side of the symbol, without its quiet zone
	double turnDeg; // turned on the surface
	// The camera path.
	Motion motion;
	double fromM, toM; // distance to the code at the start and at the end
	double viewDeg;    // the camera's position off the surface's normal...
	double azimuthDeg; // ...and to which side
	double panDeg;     // pan: the direction the aim moves on the surface (0: to the right)
	double follow;     // pan: 1 the hand slides along, 0 it only turns
	double swayDeg;    // the hand's slow sway (about 1 Hz), amplitude
	// The light and the sensor.
	double gain;     // white paper's signal as a share of full scale
	double dimGain;  // light change: the gain while the light is down (0: no change)
	double fullWell; // electrons at full scale per sensor pixel
	double exposureMs;
	double gamma;
};

struct Clip
{
	std::string name;
	Kind kind;
	uint32_t id = 0;               // 1, 2, ... in table order
	std::vector<Segment> segments; // a cut has two
	std::vector<int> firstFrames;  // of each segment

	int frames() const;
	int segmentAt(int frame) const; // the index of the segment that shows the frame
};

// Every clip, in table order.
const std::vector<Clip>& SceneTable();

// Constants every scene shares.
struct SceneConstants
{
	static constexpr double tremorDeg = 0.08;     // physiological tremor, 8 to 12 Hz
	static constexpr double readNoise = 0.003;    // per sensor pixel, share of full scale
	static constexpr double black = 0.02;         // pedestal left in
	static constexpr double lensSigma = 0.7;      // optics, sensor pixels
	static constexpr double dimFromS = 0.6;       // light change: light down...
	static constexpr double dimToS = 1.4;         // ...and up again
	static constexpr double exposureAdaptS = 0.1; // how fast the signal follows a light step
	static constexpr double focusTimeS = 0.15;    // autofocus follows the distance (in dioptres)
	static constexpr double priorFocusM = 2.0;    // approach: where the lens was focused before
	static constexpr double panSlowdown = 0.6;    // a pan slows over the code: its speed there is
												  // 1 - this of the mean, at the ends 1 + this
};

} // namespace kxsim
