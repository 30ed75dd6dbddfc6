#include "core/sampling/cdf_tree8.h"

#include <cmath>
#include <limits>

#include "corelib/log.h"

namespace qm::vessa {

namespace {

// Where each level's keys start in the tree: level L (1 to 6) holds 8^L keys.
constexpr uint32 levelOffset(int level) {
    uint32 offset = 0;
    for (int l = 1; l < level; ++l) offset += uint32(1) << (3 * l);
    return offset;
}
static_assert(levelOffset(CdfTree8::kLevels + 1) == CdfTree8::kTreeKeys);

// How many of the first seven of eight ascending keys are at or below x: the child to descend.
inline uint32 childBelow(const float* keys, float x) {
    uint32 child = 0;
    for (int k = 0; k < 7; ++k) child += keys[k] <= x ? 1 : 0;
    return child;
}

}  // namespace

float CdfTree8::build(const Vector<double>& weights) {
    total = 0;
    scale = 0;
    if (weights.size() != kBins) {
        logError("CdfTree8: %llu weights given, the tree needs %u",
                 (unsigned long long)weights.size(), kBins);
        cdf.release();
        tree.release();
        return 0;
    }
    if (!cdf.create(kBins) || !tree.create(kTreeKeys)) {
        logError("CdfTree8: no memory for the table");
        cdf.release();
        tree.release();
        return 0;
    }
    float running = 0;
    uint64 unusable = 0;
    for (uint32 i = 0; i < kBins; ++i) {
        float w = float(weights[i]);
        // A negative or NaN weight would give its bin a negative or NaN density.
        if (!(w >= 0)) {
            w = 0;
            ++unusable;
        }
        if (w != 0) {
            float next = running + w;
            if (next == running)
                next = std::nextafter(running, std::numeric_limits<float>::infinity());
            running = next;
        }
        cdf[i] = running;
    }
    for (int level = 1; level <= kLevels; ++level) {
        const uint32 keys = uint32(1) << (3 * level);
        const uint32 span = kBins / keys;
        float* out = tree.data() + levelOffset(level);
        for (uint32 k = 0; k < keys; ++k) out[k] = cdf[(k + 1) * span - 1];
    }
    if (unusable > 0)
        logWarning("CdfTree8: %llu negative or NaN weights counted as 0",
                   (unsigned long long)unusable);
    // An all-black image has nothing to sample; infinite weights are bad data.
    if (!(running > 0) || !std::isfinite(running)) {
        if (running != 0) logError("CdfTree8: the weights have no positive finite total");
        return 0;
    }
    total = running;
    scale = float(kBins) / total;
    return scale;
}

float CdfTree8::sample(uint32& index, float u) const {
    index = 0;
    if (!(total > 0)) return 0;
    const float x = u * total;
    uint32 node = 0;
    for (int level = 1; level <= kLevels; ++level)
        node = node * 8 + childBelow(tree.data() + levelOffset(level) + node * 8, x);
    index = node * 8 + childBelow(cdf.data() + node * 8, x);
    const float below = index ? cdf[index - 1] : 0.0f;
    return (cdf[index] - below) * scale;
}

}  // namespace qm::vessa
