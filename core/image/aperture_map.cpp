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
    // The lens-plane coordinate in metres of a texel coordinate: rounding keeps it monotonic.
    const auto lens = [&](float texel) { return (texel * scale - centre) * 0.001f; };
    // A round aperture without a grating decides most texels from their corners alone, with
    // the sums their samples would give: every sample lies between the corners.
    const bool cornersDecide = shape == ApertureShape::circular && lines.isEmpty();
    const auto nearest = [](float a, float b) {
        return a <= 0 && b >= 0 ? 0.0f : std::min(std::fabs(a), std::fabs(b));
    };
    const auto farthest = [](float a, float b) { return std::max(std::fabs(a), std::fabs(b)); };
    const auto sampled = [&](uint32 x, uint32 y) {
        float sum = 0;
        for (const float2& offset : offsets.at) {
            const float sx = float(x) + offset.x, sy = float(y) + offset.y;
            if (!transmits(float2(lens(sx), lens(sy)))) continue;
            float t = transmission;
            if (!lines.isEmpty())
                t *= lines.sampleBilinear((sx - float(x0)) / float(span),
                                          (sy - float(x0)) / float(span));
            if (t > kLeastTransmission) sum += t;
        }
        return sum;
    };
    const auto everySample = [&] {
        float sum = 0;
        if (transmission > kLeastTransmission)
            for (uint32 k = 0; k < kSamplesPerTexel; ++k) sum += transmission;
        return sum;
    };
    // Columns and rows x0 ... x1 - 1, so that the bands never share a column.
    runBands(span, threads, [&](uint32, uint32 first, uint32 end) {
        for (uint32 y = x0; y < x1; ++y) {
            const float top = lens(float(y)), bottom = lens(float(y) + 1);
            for (uint32 x = x0 + first; x < x0 + end; ++x) {
                float sum;
                const float left = lens(float(x)), right = lens(float(x) + 1);
                const float nx = nearest(left, right), ny = nearest(top, bottom);
                const float fx = farthest(left, right), fy = farthest(top, bottom);
                if (cornersDecide && nx * nx + ny * ny >= limitSquared)
                    sum = 0;
                else if (cornersDecide && fx * fx + fy * fy < limitSquared)
                    sum = everySample();
                else
                    sum = sampled(x, y);
                map.at(x, y) = sum / float(kSamplesPerTexel);
            }
        }
    });
    // Beyond the rasterised box the map is zero, and so is its blur: only the box and a margin
    // of the kernel's half width are blurred, the zero margin standing for what lies beyond.
    constexpr uint32 kBlurMargin = 2;
    const uint32 b0 = x0 >= kBlurMargin ? x0 - kBlurMargin : 0;
    const uint32 b1 = std::min(x1 + kBlurMargin - 1, resolution - 1);
    ImageFloat box;
    if (span == 0) return true;
    if (!map.cropInto(box, {b0, b0}, {b1, b1}) || !box.gaussianBlur({5, 5}, 0.70710677f, threads))
        return false;
    map.copyRegion({b0, b0}, {0, 0}, box.size(), box);
    return true;
}

}  // namespace qm::vessa
