#pragma once

#include "core/sampling/pcg_streams.h"
#include "corelib/math_matrices.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// The rotations about x, y and z (radians, row vectors) multiplied in the order the text names:
// "xyz", "xzy", "yxz", "yzx", "zxy" or "zyx", matched exactly; any other text, or none, is "xyz".
math::Mat3f eulerRotation(float x, float y, float z, const char* order);

// The rotation of a transform: its first three rows each divided by its signed scale (negative
// for a mirrored row, times the last diagonal entry); the identity when a scale is below 1e-5.
math::Mat3f rotationOf(const math::Mat4f& matrix);

// How scattered copies stand on their surface point.
enum class ScatterOrientation { Normal, VerticalWorld, VerticalLocal };

// "verticalWorld" and "verticalLocal" in any letter case; any other text stands along the normal.
ScatterOrientation scatterOrientation(const String& text);

// Workers of the scatter pool: one for a single scatter node, else one per processor (0).
constexpr uint32 scatterWorkerCount(uint64 scatterNodes) {
    return scatterNodes == 1 ? 1 : 0;
}

// The draws of each scattered point, in this order: its scale variation, its density test and
// its angle variation. Restarted for every path of every target.
inline constexpr PcgStream kScatterScaleStream{0xa1a78eff64b63899ULL, 279296469};
inline constexpr PcgStream kScatterDensityStream{0xf9f9832cb14bb7c8ULL, 279296471};
inline constexpr PcgStream kScatterAngleStream{0x3769e1c24c9fbe5aULL, 279296465};

// The most matrices one scatter node holds, as many as one mesh may place.
inline constexpr uint64 kMaxScatterMatrices = 1000000;

}  // namespace qm::vessa
