#pragma once

#include "core/vector2d.h"
#include "corelib/math_colors.h"
#include "corelib/types.h"

// The line images of the grating filter: dark lines on white in parallel, star or random
// patterns, drawn with integer line stepping.
namespace qm::vessa_sdk::nodes {

using GratingImage = vessa::Vector2d<math::Rgb8>;

// The largest side of a line image: 8192^2 texels of 3 bytes are 192 MiB.
inline constexpr uint64 kMaxGratingSide = 8192;

enum class GratingPattern { parallel, fourStar, sixStar, eightStar, random };

struct GratingLines {
    GratingPattern pattern = GratingPattern::sixStar;
    uint64 resolution = 4096;  // at most kMaxGratingSide
    uint64 spacing = 128;      // at least 1
    double thickness = 1;
    uint64 randomLines = 1000;
    uint8 grey = 0;
};

// The side of the image a pattern draws on: the resolution, rounded up to a multiple of the
// spacing for the star patterns, at most kMaxGratingSide.
uint64 gratingSide(const GratingLines& lines);

// Fills `image` (made at gratingSide) white and draws the pattern; false, the image empty, when
// the block cannot be had.
bool drawGrating(GratingImage& image, const GratingLines& lines);

// One line from (x0, y0) to (x1, y1) in grey `grey`, pixels outside the image skipped. Thicker
// than 1 it is drawn again beside itself, shifted across its minor axis by 1 ... m pixels on each
// side, m = (t - 1) / 2 times the line's length over its extent along that axis.
void drawLine(GratingImage& image, int64 x0, int64 y0, int64 x1, int64 y1, uint8 grey,
              double thickness);

}  // namespace qm::vessa_sdk::nodes
