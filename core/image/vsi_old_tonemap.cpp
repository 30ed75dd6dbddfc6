#include "core/image/vsi_old_tonemap.h"

#include <algorithm>
#include <cmath>

#include "core/image/tonemapping.h"
#include "core/sampling/colour_spaces.h"

namespace qm::vessa::vsi_old {
namespace {

// Below this a pixel's colour sum counts as black (its luminance would divide by nearly 0).
constexpr float kBlackSum = 1e-16f;

// A tile row is mapped this many pixels at a time, their state kept on the stack.
constexpr uint32 kMappedRunPixels = 256;

float3 scaled(const math::Vec3f& c, float k) {
    return float3(c.x * k, c.y * k, c.z * k);
}

// The factor that turns a pixel's colour sum and one sub-pixel's luminance sum into that
// sub-pixel's exposed colour: 0 for a pixel without samples or colour.
inline float pixelScale(const VsiOldSums& sums, float exposure, uint32 i, uint32 j,
                        float3& colour) {
    colour = sums.colour.at(i, j);
    const uint32 n = sums.counts.at(i, j);
    const float s = colour.x + colour.y + colour.z;
    // A NaN sum fails the test too, so it never reaches the tone mapper.
    if (n == 0 || !(s >= kBlackSum)) return 0.0f;
    return exposure * 4.0f / (float(n) * s);
}

float3 planeAt(const EffectPlanes& planes, uint32 x, uint32 y) {
    return float3(planes.x->at(x, y), planes.y->at(x, y), planes.z->at(x, y));
}

}  // namespace

void tonemapTileRows(const VsiOldSums& sums, const qm::vessa::Tonemapping& tonemapper,
                     float exposure, const Tile& tile, const EffectPlanes& planes,
                     const TileTargets& targets, uint32 y0, uint32 y1) {
    const bool withPlanes = !targets.limitedOnly && planes.present();
    // The XYZ values are built in the target that keeps the first colour and mapped there in
    // place, a run of sub-pixels per call of the tone mapper.
    Vector2d<float3>& mapped = targets.limitedOnly ? *targets.c : *targets.a;
    for (uint32 j = y0; j < y1; ++j) {
        const uint32 y = 2 * (j - tile.origin.y);
        for (uint32 x0 = 0; x0 < tile.size.x; x0 += kMappedRunPixels) {
            const uint32 n = std::min(kMappedRunPixels, tile.size.x - x0);
            float3* const rows[2] = {&mapped.at(2 * x0, y), &mapped.at(2 * x0, y + 1)};
            // A pixel without samples or colour stays black whatever black maps to; it is
            // mapped as 0, so that a damaged sum never reaches the tone mapper.
            bool lit[kMappedRunPixels];
            for (uint32 p = 0; p < n; ++p) {
                const uint32 i = tile.origin.x + x0 + p;
                float3 colour;
                const float m = pixelScale(sums, exposure, i, j, colour);
                lit[p] = m != 0.0f;
                float luminance[4], mean = 0.0f;
                for (uint32 k = 0; k < 4; ++k) {
                    luminance[k] = sums.luminance.at(2 * i + (k & 1), 2 * j + (k >> 1));
                    mean += luminance[k] * 0.25f;
                }
                for (uint32 k = 0; k < 4; ++k) {
                    const uint32 a = k & 1, b = k >> 1;
                    float3 xyz = scaled(colour, m * luminance[k]);
                    if (withPlanes && planes.subPixels) {
                        xyz = planeAt(planes, 2 * i + a, 2 * j + b);
                    } else if (withPlanes) {
                        // The glare the planes add to the pixel, kept apart from its own detail.
                        const float3 glare = planeAt(planes, i, j) - scaled(colour, m * mean);
                        xyz = xyz + glare;
                    }
                    rows[b][2 * p + a] = lit[p] ? xyz : float3(0.0f, 0.0f, 0.0f);
                }
            }
            for (float3* row : rows) tonemapper.applyRow(row, row, 2 * n);
            for (uint32 b = 0; b < 2; ++b)
                for (uint32 x = 0; x < 2 * n; ++x) {
                    const ToneMappedPair pair = toneMappedPair(
                        lit[x / 2] ? xyzToRgb(rows[b][x]) : float3(0.0f, 0.0f, 0.0f));
                    // By component: a whole colour is copied through memory, and slowly.
                    const auto put = [](float3& to, const float3& from) {
                        to.x = from.x, to.y = from.y, to.z = from.z;
                    };
                    if (targets.limitedOnly) {
                        put(rows[b][x], pair.limited);
                    } else {
                        put(rows[b][x], pair.unlimited);
                        put(targets.b->at(2 * x0 + x, y + b), pair.limited);
                    }
                }
        }
    }
}

void tileGuides(const VsiOldSums& sums, const Tile& tile, Vector2d<float3>& albedo,
                Vector2d<float3>& normal) {
    const auto finite = [](double v) { return std::isfinite(v) ? float(v) : 0.0f; };
    const auto unit = [](double v) { return v >= 0.0 ? float(std::min(v, 1.0)) : 0.0f; };
    for (uint32 y = 0; y < 2 * tile.size.y; ++y)
        for (uint32 x = 0; x < 2 * tile.size.x; ++x) {
            const uint32 sx = 2 * tile.origin.x + x, sy = 2 * tile.origin.y + y;
            const uint32 n = sums.counts.at(sx / 2, sy / 2);
            const double k = n == 0 ? 0.0 : 1.0 / double(n);
            const half3& a = sums.albedo.at(sx, sy);
            const half4& v = sums.normal.at(sx, sy);
            albedo.at(x, y) =
                float3(unit(k * float(a.x)), unit(k * float(a.y)), unit(k * float(a.z)));
            normal.at(x, y) =
                float3(finite(k * float(v.x)), finite(k * float(v.y)), finite(k * float(v.z)));
        }
}

void fillEffectPlanes(const VsiOldSums& sums, float exposure, const EffectPlanes& planes,
                      uint32 width, uint32 y0, uint32 y1) {
    for (uint32 j = y0; j < y1; ++j)
        for (uint32 i = 0; i < width; ++i) {
            float3 colour;
            const float m = pixelScale(sums, exposure, i, j, colour);
            float sum = 0.0f;
            for (uint32 k = 0; k < 4; ++k) {
                const uint32 x = 2 * i + (k & 1), y = 2 * j + (k >> 1);
                const float luminance = sums.luminance.at(x, y);
                sum += luminance;
                if (!planes.subPixels) continue;
                const float3 value = scaled(colour, m * luminance);
                planes.x->at(x, y) = value.x;
                planes.y->at(x, y) = value.y;
                planes.z->at(x, y) = value.z;
            }
            if (planes.subPixels) continue;
            const float3 value = scaled(colour, m * sum * 0.25f);
            planes.x->at(i, j) = value.x;
            planes.y->at(i, j) = value.y;
            planes.z->at(i, j) = value.z;
        }
}

}  // namespace qm::vessa::vsi_old
