/*
 * Turns a roughness pair and a direction's cosine into an index in the shared tables of
 * msTables(), then uses the two numbers found there: x is divided by, y is added as a weight. The
 * single forms read at the view's cosine; the pair forms read at both directions and keep a
 * forward and a reverse value in step. Mirror-like and index-matched lobes leave early with a
 * factor of 1, the dielectric ones still applying `scale`. Values are changed in place, while the
 * returned reciprocals are left for the caller to apply.
 */
#include "core/materials/ms_lookups.h"

#include <algorithm>
#include <cmath>

#include "core/materials/ms_tables.h"

namespace qm::vessa {

namespace {

constexpr float kSmoothest = 0.00390625f;  // 1/256: below it a lobe is a mirror

// One smooth axis is enough: (0.002, 0.5) counts as a mirror, while exactly 1/256 on both does
// not.
bool isMirror(float2 roughness) {
    return roughness.x < kSmoothest || roughness.y < kSmoothest;
}

// Near an index-matched interface a dielectric lobe barely scatters: no entry.
bool isIndexMatched(float ratio) {
    // The lower bound is 1/1.01, so a ratio and its reciprocal get the same answer from either
    // side of the interface.
    return ratio >= 0.990099f && ratio <= 1.01f;
}

// Gives the offset of the row's first entry, not the row number: row 10 gives 2560, to which
// callers add a column.
int rowOf(float2 roughness) {
    return msIndex(effectiveRoughness(roughness)) * kMsSide;
}

void scaleBy(float (&value)[8], float scale) {
    for (float& v : value) v *= scale;
}

// value += m x colour, the weight m formed in double precision from a float and a cosine.
void addTinted(float (&value)[8], const float (&colour)[8], double m) {
    const float w = float(m);
    for (int i = 0; i < 8; ++i) value[i] += w * colour[i];
}

// The dielectric slice of an index ratio: leaving the higher index when the ratio is 1 or more.
const float2* dielectricSlice(float ratio, bool otherSide) {
    const MsTables& tables = msTables();
    // Slices are stored by ratios of at least 1, so 1.5 and 1/1.5 share one, and this flag picks
    // the exit or enter table. Ratio 1.5 reads exit; with `otherSide` it reads enter at the same
    // slice.
    const bool leaving = (ratio >= 1) != otherSide;
    const int slice = iorSlice(ratio >= 1 ? ratio : 1 / ratio);
    return (leaving ? tables.dielectricExit : tables.dielectricEnter) + slice * kMsEntries;
}

}  // namespace

// The swap makes the order of the axes irrelevant. For (0.2, 0.6), w = 0.4 x 0.25 + 0.5 = 0.6,
// giving 0.4 x 0.2 + 0.6 x 0.6 = 0.44.
float effectiveRoughness(float2 roughness) {
    float a = roughness.x, b = roughness.y;
    if (a == b) return a;
    if (b < a) std::swap(a, b);
    const float w = (b - a) * 0.25f + 0.5f;
    return (1 - w) * a + w * b;
}

float msConductor(float (&value)[8], const float (&msColour)[8], const float3& light,
                  const float3& view, float2 roughness, float t) {
    if (isMirror(roughness)) return 1;
    const int i = rowOf(roughness) + msIndex(view.z);
    const MsTables& tables = msTables();
    float m, inverse;
    if (t >= 1) {
        const float2 withCosine = tables.conductorCos[i];
        m = light.z * withCosine.y;
        inverse = 1 / withCosine.x;
    } else if (t > 0) {
        const float2 withCosine = tables.conductorCos[i], plain = tables.conductor[i];
        m = (1 - t) * plain.y + t * withCosine.y;
        // E is blended before the division: 0.8 and 0.6 at t = 0.5 give 1/0.7, not the mean of the
        // two reciprocals.
        inverse = 1 / ((1 - t) * plain.x + t * withCosine.x);
    } else {
        const float2 plain = tables.conductor[i];
        m = plain.y;
        inverse = 1 / plain.x;
    }
    for (int k = 0; k < 8; ++k) value[k] += m * msColour[k];
    return inverse;
}

float2 msConductorPair(float (&valueA)[8], float (&valueB)[8], const float (&msColour)[8],
                       const double3& dirX, const double3& dirY, float2 roughness, bool swap,
                       bool cosineTable) {
    if (isMirror(roughness)) return float2(1, 1);
    const float2* table = cosineTable ? msTables().conductorCos : msTables().conductor;
    const int row = rowOf(roughness);
    const float2 y = table[row + msIndex(dirY.z)], x = table[row + msIndex(dirX.z)];
    const double cosX = dirX.z, cosY = dirY.z;
    if (cosineTable) {
        if (swap) {
            // Rescaling comes before the addition, so the ratio of the two E touches only the
            // value passed in, not the added weight.
            scaleBy(valueA, y.x / x.x);
            addTinted(valueA, msColour, x.y * cosX);
            addTinted(valueB, msColour, y.y * cosY);
        } else {
            addTinted(valueA, msColour, y.y * cosX);
            scaleBy(valueB, x.x / y.x);
            addTinted(valueB, msColour, x.y * cosY);
        }
    } else if (swap) {
        scaleBy(valueA, y.x / x.x);
        // The cap keeps a grazing Y from blowing up the weight: cosines 0.8 and 0.02 give 40, held
        // to 16.
        addTinted(valueA, msColour, std::min(cosX / cosY, 16.0) * x.y);
        addTinted(valueB, msColour, y.y);
    } else {
        addTinted(valueA, msColour, y.y);
        scaleBy(valueB, x.x / y.x);
        addTinted(valueB, msColour, std::min(cosY / cosX, 16.0) * x.y);
    }
    return float2(1 / y.x, 1 / x.x);
}

float msDielectric(float (&value)[8], const float3& /*light*/, const float3& view, float2 roughness,
                   float etaView, float etaFar, float storedIor, float scale,
                   bool multiScattering) {
    if (storedIor > 0) {
        scaleBy(value, scale);
        return 1 / msTables().conductorCos[rowOf(roughness) + msIndex(view.z)].x;
    }
    const float ratio = etaView / etaFar;
    scaleBy(value, scale);
    if (isMirror(roughness) || isIndexMatched(ratio)) return 1;
    const float2 entry = dielectricSlice(ratio, false)[rowOf(roughness) + msIndex(view.z)];
    if (multiScattering)
        for (float& v : value) v += entry.y;
    return 1 / entry.x;
}

float2 msDielectricPair(float (&valueA)[8], float (&valueB)[8], const double3& dirX,
                        const double3& dirY, float2 roughness, float etaView, float etaFar,
                        float storedIor, float scale, bool swap, bool multiScattering) {
    // Y's cosine is used signed below, so only X may lie under the surface; a z of exactly 0
    // counts as the far side.
    const bool sameSide = dirX.z > 0;
    float ratio = etaView / etaFar;
    if (storedIor > 0) {
        if (!sameSide) {
            scaleBy(valueA, scale);
            scaleBy(valueB, scale);
            return float2(1, 1);
        }
        ratio = etaView / storedIor;
    }
    if (isMirror(roughness) || isIndexMatched(ratio)) {
        scaleBy(valueA, scale);
        scaleBy(valueB, scale);
        return float2(1, 1);
    }
    const int row = rowOf(roughness);
    const float2 y = dielectricSlice(ratio, false)[row + msIndex(dirY.z)];
    // X on the far side sees the interface the other way round, hence the opposite table and the
    // folded cosine.
    const float2 x = dielectricSlice(ratio, !sameSide)[row + msIndex(std::fabs(dirX.z))];
    double sum = 0;
    for (const float v : valueB) sum += double(v * scale);
    // Mean of the scaled valueB, taken before either value changes because both branches below
    // divide by it; a mean near zero therefore leaves first, with no table factor.
    const double w = sum / 8;
    if (w <= 1e-9) {
        scaleBy(valueA, scale);
        scaleBy(valueB, scale);
        return float2(1, 1);
    }
    if (swap) {
        const float k = y.x / x.x;
        if (multiScattering) {
            // valueA grows by the same factor as valueB's mean does on the next line: w = 0.01
            // with x.y = 0.03 gives 4. The cap of 16 binds when w is small against x.y.
            scaleBy(valueA, k * scale * float(std::min((x.y + w) / w, 16.0)));
            for (float& v : valueB) v = v * scale + x.y;
        } else {
            scaleBy(valueA, k * scale);
            scaleBy(valueB, scale);
        }
    } else {
        const float k = x.x / y.x;
        if (multiScattering) {
            for (float& v : valueA) v = v * scale + y.y;
            scaleBy(valueB, k * scale * float(std::min((y.y + w) / w, 16.0)));
        } else {
            scaleBy(valueA, scale);
            scaleBy(valueB, k * scale);
        }
    }
    return float2(1 / y.x, 1 / x.x);
}

}  // namespace qm::vessa
