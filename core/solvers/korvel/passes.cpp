/*
 * Gathers per-pixel sums or means from camera samples and turns them into colours on request.
 * setup allocates the zeroed output and storage, reset empties them for another render, addSample
 * accumulates, and value combines the accumulation with the sample count n. Depth needs more:
 * resetRange must size the per-thread ranges before samples arrive, and computeRange must merge
 * them before value is read. Shadow ignores addSample, since its storage is filled from outside.
 */
#include "core/solvers/korvel/passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu::Passes {

namespace {

// The smallest normal float: a hit count below it is no hit.
constexpr float kSmallestNormal = 1.1754944e-38f;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float3 clamp01(const float3& v) {
    return {clamp01(v.x), clamp01(v.y), clamp01(v.z)};
}

bool isFinite(const float3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

template <class T>
bool allocateZeroed(Vector2d<T>& image, math::Vec2u size) {
    // A failed resize leaves before the memset; an empty image may have null data, which memset
    // must not get.
    if (!image.resize(size)) return false;
    if (image.data)
        std::memset(static_cast<void*>(image.data), 0, image.elementCount() * sizeof(T));
    return true;
}

template <class T>
void zero(Vector2d<T>& image) {
    if (image.data)
        std::memset(static_cast<void*>(image.data), 0, image.elementCount() * sizeof(T));
}

// The sample's pixel in the image; null, recorded, for a pixel outside it.
template <class T>
T* pixelOf(Vector2d<T>& image, const PassSample& sample) {
    if (sample.pixel.x < image.width && sample.pixel.y < image.height)
        return &image.at(sample.pixel.x, sample.pixel.y);
    recordAssertion("pass sample outside the image");
    return nullptr;
}

}  // namespace

bool Pass::setup(vessa_sdk::Node passNode, const String& path, math::Vec2u size) {
    node = passNode;
    outputPath = path;
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
    const uint64 pixels = uint64(size.x) * size.y;
    if (!output.create(pixels)) return false;
    std::fill(output.begin(), output.end(), float3());
    return resize(size);
}

// Keeps the allocations. clear is virtual, so the depth pass empties its ranges here too.
void Pass::reset() {
    std::fill(output.begin(), output.end(), float3());
    clear();
}

template <class Storage>
bool PassSummatory<Storage>::resize(math::Vec2u size) {
    return allocateZeroed(m_storage, size);
}

template <class Storage>
void PassSummatory<Storage>::clear() {
    zero(m_storage);
}

template <class Storage>
Storage* PassSummatory<Storage>::storageOf(const PassSample& sample) {
    return pixelOf(m_storage, sample);
}

// The template's members are defined in this file, so a new storage type needs its own
// instantiation here.
template class PassSummatory<half>;
template class PassSummatory<float2>;
template class PassSummatory<float3>;

void Alpha::addSample(const PassSample& sample) {
    // At 2048 the half floats are 2 apart, so the count stops there.
    if (half* count = storageOf(sample)) *count = half(float(*count) + 1.0f);
}

// The hits over the samples: 3 hits in 4 samples give 0.75 in every channel.
float3 Alpha::value(uint32 x, uint32 y, uint32 n) const {
    if (n == 0) return {};
    const float a = clamp01(float(m_storage.at(x, y)) / float(n));
    return {a, a, a};
}

void UV::addSample(const PassSample& sample) {
    if (float2* sum = storageOf(sample)) *sum = float2(sum->x + sample.uv.x, sum->y + sample.uv.y);
}

float3 UV::value(uint32 x, uint32 y, uint32 n) const {
    if (n == 0) return {};
    const float2& sum = m_storage.at(x, y);
    return {clamp01(sum.x / float(n)), clamp01(sum.y / float(n)), 0.0f};
}

void Z::addSample(const PassSample& sample) {
    // A depth that is not a finite number would spoil the pixel and the render's range.
    if (!std::isfinite(sample.depth)) return;
    float2* sum = storageOf(sample);
    if (!sum) return;
    *sum = float2(sum->x + sample.depth, sum->y + 1.0f);
    // The pixel's sum has already been updated, so a thread without a range loses only its part in
    // the nearest and farthest depth.
    if (sample.threadIndex >= ranges.size()) {
        recordAssertion("depth sample of a thread without a range");
        return;
    }
    float2& range = ranges[sample.threadIndex];
    // Two separate tests, so that a first depth of 5 turns the empty range (kNoDepth, 0) into (5,
    // 5).
    if (!(sample.depth >= range.x)) range.x = sample.depth;
    if (sample.depth > range.y) range.y = sample.depth;
}

// Blends the normalised mean depth with the white background by coverage. With a range of 2 to 10
// and 3 hits in 4 samples summing to 18, the mean 6 gives depth 0.5, coverage is 0.75, and the
// result is 0.25 + 0.75 * 0.5 = 0.625.
float3 Z::value(uint32 x, uint32 y, uint32 n) const {
    const float2& sum = m_storage.at(x, y);
    const float hits = sum.y;
    // No hit, or no sample to weigh one by: the background shows white.
    if (hits < kSmallestNormal || n == 0) return {1.0f, 1.0f, 1.0f};
    const float covered = std::min(hits / float(n), 1.0f);
    // A range of no extent (every hit at one depth) gives every hit the nearest depth.
    const float span = zMax - zMin;
    const float depth = span < 1e-12f ? 0.0f : clamp01((sum.x / hits - zMin) / span);
    const float e = (1.0f - covered) + covered * depth;
    return {e, e, e};
}

void Z::resetRange(uint32 threadCount) {
    zMin = kNoDepth;
    zMax = 0;
    // Without memory the ranges are left empty, so addSample's bounds test catches every thread
    // and the render can go on.
    if (!ranges.create(threadCount)) {
        ranges.release();
        return;
    }
    std::fill(ranges.begin(), ranges.end(), float2(kNoDepth, 0.0f));
}

// Starts afresh, so it can be repeated as samples arrive. A thread that hit nothing still holds
// (kNoDepth, 0), which changes neither the minimum nor the maximum. The ranges are read without a
// lock, so no thread may be adding samples meanwhile.
void Z::computeRange() {
    zMin = kNoDepth;
    zMax = 0;
    for (const float2& range : ranges) {
        zMin = std::min(zMin, range.x);
        zMax = std::max(zMax, range.y);
    }
}

void Z::clear() {
    PassSummatoryF2::clear();
    std::fill(ranges.begin(), ranges.end(), float2(kNoDepth, 0.0f));
    zMin = kNoDepth;
    zMax = 0;
}

template <float3 PassSample::*Colour>
void Colours<Colour>::addSample(const PassSample& sample) {
    if (float3* sum = storageOf(sample)) *sum = *sum + sample.*Colour;
}

// The clamp follows the averaging: a sum of 3 over 2 samples is 1.5 and shows as 1.
template <float3 PassSample::*Colour>
float3 Colours<Colour>::value(uint32 x, uint32 y, uint32 n) const {
    if (n == 0) return {};
    return clamp01(m_storage.at(x, y) * (1.0f / float(n)));
}

template class Colours<&PassSample::albedo>;
template class Colours<&PassSample::materialColour>;
template class Colours<&PassSample::objectColour>;

// The ratio y / x applies to the share z / n of the samples, and the rest counts as white. Storage
// (4, 1, 2) with n = 4 gives 0.25 * 0.5 + 0.5 = 0.625. Blue marks a pixel without samples.
float3 Shadow::value(uint32 x, uint32 y, uint32 n) const {
    if (n < 1) return {0.0f, 0.0f, 1.0f};
    const float3& s = m_storage.at(x, y);
    if (s.x >= kSmallestNormal) {
        const float lit = s.z / float(n);
        const float g = (s.y / s.x) * lit + (1.0f - lit);
        return {g, g, g};
    }
    // With x practically zero there is no ratio: white if y equals it, red if they differ.
    return s.x != s.y ? float3(1.0f, 0.0f, 0.0f) : float3(1.0f, 1.0f, 1.0f);
}

bool Normal::resize(math::Vec2u size) {
    return allocateZeroed(m_mean, size);
}

void Normal::clear() {
    zero(m_mean);
}

void Normal::addSample(const PassSample& sample) {
    if (!sample.frame) return;
    const float3& v = directionOf(*sample.frame);
    // A direction that is not a finite number would stay in the mean for good.
    if (!isFinite(v)) return;
    float3* mean = pixelOf(m_mean, sample);
    if (!mean) return;
    // Weighs the stored mean by the samples before this one: a mean of 0.5 after 3 samples and a
    // new 0.9 give (1.5 + 0.9) / 4 = 0.6. A count of 0 overwrites what the pixel held.
    const float k = float(sample.previousCount);
    *mean = sample.previousCount == 0 ? v : (*mean * k + v) * (1.0f / (k + 1.0f));
}

// The storage is already a mean, so n only tells whether there were samples. A component of 0
// shows as 0.5.
float3 Normal::value(uint32 x, uint32 y, uint32 n) const {
    if (n == 0) return {};
    const float3& c = m_mean.at(x, y);
    const auto shown = [](float v) { return clamp01((std::clamp(v, -1.0f, 1.0f) + 1.0f) * 0.5f); };
    return {shown(c.x), shown(c.y), shown(c.z)};
}

}  // namespace qm::vessa::korvel::cpu::Passes
