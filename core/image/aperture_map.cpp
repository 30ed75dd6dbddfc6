#include <algorithm>
#include <cmath>

#include "core/geometry/sensor.h"
#include "core/image/band_workers.h"
#include "core/image/camera_readers.h"
#include "core/image/image_gen_state.h"

namespace qm::vessa {

namespace {

constexpr uint32 kSamplesPerTexel = 25;
// Samples transmitting less than this count as blocked.
constexpr float kLeastTransmission = 1e-4f;

// The radical inverse of k in `base` in 32-bit fixed point: digit j weighs
// floor((2^32 - 1) / base^j), scaled by 2^-32.
float fixedPointRadicalInverse(uint32 k, uint32 base) {
    uint64 sum = 0, weight = 0xFFFFFFFFu;
    for (; k > 0; k /= base) {
        weight /= base;
        sum += uint64(k % base) * weight;
    }
    return float(double(sum) * 0x1p-32);
}

struct SampleOffsets {
    float2 at[kSamplesPerTexel];
    SampleOffsets() {
        for (uint32 k = 0; k < kSamplesPerTexel; ++k)
            at[k] = float2(fixedPointRadicalInverse(k, 2), fixedPointRadicalInverse(k, 3));
    }
};

// A texel edge of the aperture's bounding box: trunc(v / 2 + offset), moved out by one, inside
// the map.
uint32 boxEdge(double centre, double offset, int64 outwards, uint32 resolution) {
    const double edge = std::trunc(centre + offset);
    const double last = double(resolution - 1);
    if (std::isnan(edge)) return 0;
    return uint32(std::clamp(std::clamp(edge, -1.0, last + 1) + double(outwards), 0.0, last));
}

}  // namespace

bool ImageGenState::makeApertureMap(ImageFloat& map, const ImageFloat& grating, float transmission,
                                    float radius, float mapSize, uint32 resolution,
                                    uint32 threads) const {
    if (resolution == 0 || !map.createZero({resolution, resolution})) return false;
    const double v = resolution, half = v / 2, reach = double(radius) * v / double(mapSize);
    const uint32 x0 = boxEdge(half, -reach, -1, resolution);
    const uint32 x1 = boxEdge(half, reach, 1, resolution);
    const uint32 span = x1 > x0 ? x1 - x0 : 0;
    ImageFloat lines;
    if (!grating.isEmpty() && span > 0 &&
        (!lines.assign(grating) || !lines.rotate(gratingRotation) || !lines.resizeSquare(span)))
        return false;
    const ApertureShape shape = apertureShape(*this);
    const Vector<float2>& outline = apertureOutline();
    const float scale = mapSize / float(resolution), centre = mapSize / 2;
    const float limit = radius * 0.001f;
    const float limitSquared = limit * limit;
    static const SampleOffsets offsets;
    const auto transmits = [&](float2 p) {
        switch (shape) {
            case ApertureShape::straight:
                return insideConvexPolygon(p, outline);
            case ApertureShape::circular:
                return p.x * p.x + p.y * p.y < limitSquared;
            default:
                return false;
        }
    };
    // Columns and rows x0 ... x1 - 1, so that the bands never share a column.
    runBands(span, threads, [&](uint32, uint32 first, uint32 end) {
        for (uint32 y = x0; y < x1; ++y)
            for (uint32 x = x0 + first; x < x0 + end; ++x) {
                float sum = 0;
                for (const float2& offset : offsets.at) {
                    const float sx = float(x) + offset.x, sy = float(y) + offset.y;
                    const float2 p((sx * scale - centre) * 0.001f, (sy * scale - centre) * 0.001f);
                    if (!transmits(p)) continue;
                    float t = transmission;
                    if (!lines.isEmpty())
                        t *= lines.sampleBilinear((sx - float(x0)) / float(span),
                                                  (sy - float(x0)) / float(span));
                    if (t > kLeastTransmission) sum += t;
                }
                map.at(x, y) = sum / float(kSamplesPerTexel);
            }
    });
    return map.gaussianBlur({5, 5}, 0.70710677f);
}

}  // namespace qm::vessa
