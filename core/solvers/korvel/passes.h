#pragma once

#include "core/geometry/frame.h"
#include "core/geometry/ray_records.h"
#include "core/image/half_float.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa::korvel::cpu::Passes {

// One camera sample as the path stages hand it to every pass of the camera list.
struct PassSample {
    const Frame* frame = nullptr;  // the hit's shading frame: its normal and tangent are read
    float depth = 0;
    float3 materialColour;
    float3 objectColour;
    float3 albedo;
    float2 uv;
    math::Vec2u pixel;
    uint32 previousCount = 0;  // samples the pixel received before this one
    uint32 threadIndex = 0;    // the render thread's index
};

// An extra image rendered with the beauty image: samples accumulate per pixel, and `value`
// turns a pixel's accumulation into one displayable colour in [0, 1]. Render threads call
// addSample without locks, each on pixels of its own, which the path stages guarantee.
class Pass {
public:
    Pass() = default;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    virtual ~Pass() = default;

    // (Re)allocates the per-pixel storage for the resolution, zeroed; false when it cannot be
    // had.
    virtual bool resize(math::Vec2u size) = 0;
    virtual void addSample(const PassSample& sample) = 0;
    // The pixel's colour after n samples.
    virtual float3 value(uint32 x, uint32 y, uint32 n) const = 0;
    // The per-thread records of a render of `threadCount` threads; none but the depth pass's.
    virtual void resetRange(uint32 threadCount) { (void)threadCount; }
    // Merges the per-thread records before the values are read.
    virtual void computeRange() {}
    // Zeroes the per-pixel storage.
    virtual void clear() = 0;

    // Stores the node and its output path, makes the zeroed output image and the storage.
    bool setup(vessa_sdk::Node passNode, const String& path, math::Vec2u size);
    // The start of a render: the output and the storage zeroed.
    void reset();

    String outputPath;
    vessa_sdk::Node node;
    Vector<float3> output;
};

// Passes whose storage is a sum of one, two or three values per pixel (the first as a half
// float, which counts exactly up to 2048).
template <class Storage>
class PassSummatory : public Pass {
public:
    bool resize(math::Vec2u size) override;
    void clear() override;

protected:
    // The pixel's storage; null for a pixel outside the image, which is recorded as a soft
    // assertion.
    Storage* storageOf(const PassSample& sample);

    Vector2d<Storage> m_storage;
};
using PassSummatoryF1 = PassSummatory<half>;
using PassSummatoryF2 = PassSummatory<float2>;
using PassSummatoryF3 = PassSummatory<float3>;

// Coverage: the count of samples that hit something.
class Alpha final : public PassSummatoryF1 {
public:
    void addSample(const PassSample& sample) override;
    float3 value(uint32 x, uint32 y, uint32 n) const override;
};

class UV final : public PassSummatoryF2 {
public:
    void addSample(const PassSample& sample) override;
    float3 value(uint32 x, uint32 y, uint32 n) const override;
};

// Depth normalised by the nearest and farthest depth of the render, which each render thread
// tracks in its own range. Storage: the sum of the depths and the hits.
class Z final : public PassSummatoryF2 {
public:
    void addSample(const PassSample& sample) override;
    float3 value(uint32 x, uint32 y, uint32 n) const override;
    void resetRange(uint32 threadCount) override;
    void computeRange() override;
    void clear() override;

    float zMin = kNoDepth;
    float zMax = 0;
    Vector<float2> ranges;  // (nearest, farthest) of each render thread

private:
    static constexpr float kNoDepth = 3.4028235e38f;
};

// The colours that the samples carry, averaged.
template <float3 PassSample::*Colour>
class Colours final : public PassSummatoryF3 {
public:
    void addSample(const PassSample& sample) override;
    float3 value(uint32 x, uint32 y, uint32 n) const override;
};
using Albedo = Colours<&PassSample::albedo>;
using Material = Colours<&PassSample::materialColour>;
using Object = Colours<&PassSample::objectColour>;

// Lit over unlit light, written by the path stages themselves: storage (a, b, c).
class Shadow final : public PassSummatoryF3 {
public:
    void addSample(const PassSample&) override {}
    float3 value(uint32 x, uint32 y, uint32 n) const override;
    Vector2d<float3>& storage() { return m_storage; }
};

// The running mean of the shading normal, shown as (n + 1) / 2.
class Normal : public Pass {
public:
    bool resize(math::Vec2u size) override;
    void addSample(const PassSample& sample) override;
    float3 value(uint32 x, uint32 y, uint32 n) const override;
    void clear() override;

protected:
    // The direction a sample adds.
    virtual const float3& directionOf(const Frame& frame) const { return frame.normal; }

private:
    Vector2d<float3> m_mean;
};

// The same for the shading tangent.
class Tangent final : public Normal {
protected:
    const float3& directionOf(const Frame& frame) const override { return frame.tangent; }
};

}  // namespace qm::vessa::korvel::cpu::Passes
