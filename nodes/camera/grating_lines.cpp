/*
 * Draws line patterns into a square RGB image with integer stepping. drawGrating sizes the image
 * through gratingSide, fills it white and hands it to either the star or the random drawer. Both
 * end in drawLine, which builds a thick line from shifted one-pixel lines. Each pixel of a line
 * passes through plot, which drops positions outside the image, so lines may run over the border.
 */
#include "nodes/camera/grating_lines.h"

#include <algorithm>
#include <cmath>

#include "corelib/pcg_rng.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The random pattern restarts from this state at every drawing, so it never changes.
constexpr uint64 kRandomLinesState = 0x6147d0b53255fcb7ULL;
constexpr uint64 kRandomLinesIncrement = 3;
// Random lines keep this many pixels away from the border.
constexpr double kRandomMargin = 25;

void plot(GratingImage& image, int64 x, int64 y, uint8 grey) {
    // The test runs on the signed values before the casts, because shifted copies can have
    // negative coordinates and -1 as uint32 would become 4294967295.
    if (x < 0 || y < 0 || x >= int64(image.width) || y >= int64(image.height)) return;
    image.at(uint32(x), uint32(y)) = math::Rgb8(grey, grey, grey);
}

int64 stepTowards(int64 from, int64 to) {
    // Equal ends give -1, which has no effect: with a minor span of 0 the error term stays
    // negative, and with a major span of 0 the loop does not run.
    return from >= to ? -1 : 1;
}

// Steps one pixel at a time along the major axis, `major` and `minor` naming the point's
// coordinates along the two axes, with the integer error term of the minor axis.
template <class Plot>
void stepLine(int64& major, int64& minor, int64 majorEnd, int64 majorStep, int64 minorStep,
              int64 majorSpan, int64 minorSpan, const Plot& plotHere) {
    // For a major span of 4 and a minor span of 2 the error alternates between 0 and -4, so the
    // minor coordinate moves on the first and third steps and ends exactly 2 further on.
    int64 error = 2 * minorSpan - majorSpan;
    while (major != majorEnd) {
        major += majorStep;
        if (error >= 0) {
            minor += minorStep;
            error += 2 * (minorSpan - majorSpan);
        } else {
            error += 2 * minorSpan;
        }
        plotHere();
    }
}

void drawThinLine(GratingImage& image, int64 x0, int64 y0, int64 x1, int64 y1, uint8 grey) {
    const int64 adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    const int64 sx = stepTowards(x0, x1), sy = stepTowards(y0, y1);
    int64 x = x0, y = y0;
    // The lambda holds x and y by reference and stepLine moves these same variables, so one plot
    // routine serves both axis orders. The first pixel is set separately because stepLine plots
    // only after moving.
    const auto plotHere = [&] { plot(image, x, y, grey); };
    plotHere();
    if (adx >= ady)
        stepLine(x, y, x1, sx, sy, adx, ady, plotHere);
    else
        stepLine(y, x, y1, sy, sx, ady, adx, plotHere);
}

// A coordinate from one generator output, spread over [25, side - 26].
int64 randomCoordinate(uint32 output, uint64 side) {
    return int64(double(output) * 0x1p-32 * (double(side) - 2 * kRandomMargin - 1) + kRandomMargin);
}

void drawRandomLines(GratingImage& image, uint64 count) {
    PcgRng random;
    random.state = kRandomLinesState;
    random.inc = kRandomLinesIncrement;
    for (uint64 i = 0; i < count; ++i) {
        // Each output is drawn in a statement of its own: the six per line must keep this order,
        // or the fixed pattern changes.
        const int64 x0 = randomCoordinate(random.uniformUInt(), image.width);
        const int64 y0 = randomCoordinate(random.uniformUInt(), image.height);
        const int64 x1 = randomCoordinate(random.uniformUInt(), image.width);
        const int64 y1 = randomCoordinate(random.uniformUInt(), image.height);
        // The factor maps the 32-bit range onto 0 to just under 255, and the next one maps it onto
        // a thickness from 1 to about 10.
        const uint8 grey = uint8(std::min(double(random.uniformUInt()) * 5.937181e-8, 255.0));
        const double thickness = double(float(random.uniformUInt()) * 2.0954756e-9f + 1);
        drawLine(image, x0, y0, x1, y1, grey, thickness);
    }
}

void drawStarLines(GratingImage& image, const GratingLines& lines) {
    const int64 w = image.width, h = image.height, s = int64(lines.spacing);
    const auto line = [&](int64 x0, int64 y0, int64 x1, int64 y1) {
        drawLine(image, x0, y0, x1, y1, lines.grey, lines.thickness);
    };
    for (int64 y = 0; y < h; y += s) line(0, y, w - 1, y);
    if (lines.pattern == GratingPattern::parallel) return;
    for (int64 x = 0; x < w; x += s) line(x, 0, x, h - 1);
    if (lines.pattern == GratingPattern::fourStar) return;
    // Diagonals falling to the right, begun on the left edge here and on the top edge further
    // down. sixStar has this direction only; eightStar adds the opposite one.
    for (int64 k = 0; k < h; k += s) line(0, k, w - 1 - k, h - 1);
    if (lines.pattern == GratingPattern::eightStar)
        for (int64 k = 0; k < h; k += s) line(w - 1, k, k, h - 1);
    for (int64 k = 0; k < w; k += s) line(k, 0, w - 1, h - 1 - k);
    if (lines.pattern == GratingPattern::eightStar)
        for (int64 k = 0; k < w; k += s) line(k, 0, 0, k);
}

}  // namespace

uint64 gratingSide(const GratingLines& lines) {
    uint64 side = std::min(lines.resolution, kMaxGratingSide);
    const bool rounded =
        lines.pattern != GratingPattern::parallel && lines.pattern != GratingPattern::random;
    if (!rounded || side == 0 || lines.spacing == 0) return side;
    // A spacing beyond the largest side rounds up past it; below it nothing can overflow.
    if (lines.spacing >= kMaxGratingSide) return kMaxGratingSide;
    // Resolution 4000 with spacing 128 gives 4127 / 128 = 32 steps, so 4096. Resolution 8192 with
    // spacing 3000 gives 9000, which the next line cuts to 8192.
    side = (side + lines.spacing - 1) / lines.spacing * lines.spacing;
    return std::min(side, kMaxGratingSide);
}

void drawLine(GratingImage& image, int64 x0, int64 y0, int64 x1, int64 y1, uint8 grey,
              double thickness) {
    drawThinLine(image, x0, y0, x1, y1, grey);
    const int64 dx = x1 - x0, dy = y1 - y0;
    // A point has no direction to thicken across.
    if (dx == 0 && dy == 0) return;
    const bool steep = std::abs(dy) >= std::abs(dx);
    const double length = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
    // From (0, 0) to (30, 40) at thickness 5 this is 0.5 * 4 * 50 / 40 = 2.5, so two copies on
    // each side.
    const double across = 0.5 * (thickness - 1) * length / double(std::abs(steep ? dy : dx));
    // Copies beyond the image's side draw nothing; the count stays bounded for any thickness.
    const double side = double(std::max(image.width, image.height));
    // The minimum comes before the cast so that a huge value still fits int64. A thickness up to
    // 1, or NaN, fails the comparison and gives no copies.
    const int64 copies = across > 0 ? int64(std::min(across, side)) : 0;
    for (int64 i = 1; i <= copies; ++i) {
        if (steep) {
            drawThinLine(image, x0 - i, y0, x1 - i, y1, grey);
            drawThinLine(image, x0 + i, y0, x1 + i, y1, grey);
        } else {
            drawThinLine(image, x0, y0 - i, x1, y1 - i, grey);
            drawThinLine(image, x0, y0 + i, x1, y1 + i, grey);
        }
    }
}

bool drawGrating(GratingImage& image, const GratingLines& lines) {
    const uint64 side = gratingSide(lines);
    if (!image.resize({uint32(side), uint32(side)})) return false;
    for (uint64 i = 0, n = image.elementCount(); i < n; ++i)
        image.data[i] = math::Rgb8(255, 255, 255);
    if (lines.pattern == GratingPattern::random)
        drawRandomLines(image, lines.randomLines);
    else
        drawStarLines(image, lines);
    return true;
}

}  // namespace qm::vessa_sdk::nodes
