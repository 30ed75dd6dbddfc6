#pragma once

#include <atomic>
#include <span>

#include "core/image/image_float.h"
#include "core/image/image_float3.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/thread_region_pool.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {
class ColorGradient;
}

namespace qm::vessa::korvel::cpu::guiding {

// The pool that runs the tracker's passes (the sample image's).
using RegionPool = ThreadRegionPoolT<ThreadRegion>;

// The active tone mapper as the tracker applies it: one scene colour (CIE XYZ, already scaled by
// the exposure) to the displayed XYZ colour. It borrows the mapping for the length of one call,
// so the caller's mapping object (a tone mapper's apply in a lambda) must outlive that call and
// be safe to run on every worker at once.
class ToneMap {
public:
    template <class Mapping>
    ToneMap(const Mapping& mapping)  // NOLINT(google-explicit-constructor): a lambda converts
        : m_mapping(&mapping), m_apply([](const void* object, const math::Vec3f& xyz) {
              return (*static_cast<const Mapping*>(object))(xyz);
          }) {}

    math::Vec3f operator()(const math::Vec3f& xyz) const { return m_apply(m_mapping, xyz); }

private:
    const void* m_mapping;
    math::Vec3f (*m_apply)(const void*, const math::Vec3f&);
};

// The visible noise of every pixel still sampled, and which pixels are done. Each update
// estimates a pixel's noise from the spread of its eight batch means as CAM16-UCS differences
// after the tone map; a pixel that converges update after update climbs levels as far as its
// neighbourhood keeps pace, and one whose whole neighbourhood has converged is parked (taken out
// of the alive list) until a neighbour turns noisy again.
//
// A pixel's state byte: bits 3 to 5 its level, bits 0 to 2 its count. Level 0: noisy or not yet
// trusted, the count being its converged updates in a row; 1 to 4: converged and trusted to
// that depth of neighbourhood; 5: converged with its neighbourhood; 6: parked. Pixels are
// indexed y W + x over the full image of W x H pixels.
class SensorNoise {
public:
    static constexpr uint32 kListRoom = 4096;  // parked or woken per update at most
    static constexpr uint8 kParked = 0x36;     // level 6, count 6
    static constexpr uint8 kWoken = 0x2D;      // level 5, count 5

    static constexpr uint8 levelOf(uint8 state) { return (state >> 3) & 7; }
    static constexpr uint8 countOf(uint8 state) { return state & 7; }
    static constexpr uint8 stateOf(uint32 level, uint32 count) {
        return uint8((level << 3) | count);
    }
    // The noise thresholds of the sixteen target levels: 0.11^((1 / (1.015 + 0.01 p))^p), in
    // single precision.
    static float threshold(uint32 level);

    // A new tracker for a render of `fullSize` pixels whose region starts at `origin` and is
    // `size` large: every state cleared, room for the park and wake lists. False, logged, for a
    // region outside the image or memory that cannot be had.
    bool reset(math::Vec2u fullSize, math::Vec2u origin, math::Vec2u size);

    // One noise pass and one levelling pass over the alive pixels on the pool, then parking,
    // waking and the list's re-sort on the calling thread. The batch images are 2W x 2H, each
    // sample's luminance added into one of the eight; the colour image (XYZ) and the sample
    // counts are W x H; `exposure` scales luminance to the colour image's scale. A pixel without
    // samples has no estimate and keeps its state, level and count. False, logged, when the images
    // do not have the tracker's sizes; nothing changes then.
    bool update(RegionPool& pool, Vector<uint32>& alive, const ImageFloat3& colour,
                std::span<const ImageFloat, 8> batches, const Vector2d<uint32>& sampleCounts,
                ToneMap tonemapper, float exposure);

    // Diagnostic images of `levels`' size into `out`: the level of every pixel (level 5 black,
    // otherwise the gradient at 1 - 0.25 level), and the gradient at g^(1/2.2) of a Gini image's
    // value g. False, logged, for images of another size.
    bool generateLevelsImage(RegionPool& pool, Vector2d<math::Vec3f>& out,
                             const ColorGradient& gradient) const;
    bool generateGiniImage(RegionPool& pool, Vector2d<math::Vec3f>& out, const ImageFloat& gini,
                           const ColorGradient& gradient) const;

    Vector2d<uint8> levels;
    Vector<uint32> stoppedPixels;  // entries of the alive list to park after this update
    Vector<uint32> wokenPixels;    // parked pixels to take back
    float thresholds[16] = {};
    uint64 noisySamples = 0;  // the sample counts of the pixels the last update found noisy
    math::Vec2u origin;       // the render region
    math::Vec2u size;
    uint32 noisyCount = 0;
    uint32 listChanges = 0;  // parked plus woken since the alive list was last re-sorted
    uint32 maxSamples = 0;   // converged at this many samples whatever its noise
    uint32 updateCount = 0;
    uint32 targetLevel = 0;
    float levelThreshold = 0;
    float meanNoise = 0;  // of the noisy pixels of the last update; 0 when none

    // The noise of one pixel from its eight batch means: 0.0705 times the larger squared
    // CAM16-UCS distance of the tone-mapped colours at the mean of the four lowest and of the
    // four highest means from that at their midpoint, to the power 0.315.
    static float pixelNoise(const float (&means)[8], const math::Vec3f& xyz, ToneMap tonemapper,
                            float exposure);

private:
    struct Totals {
        double noise = 0;
        uint64 samples = 0;
        uint32 noisy = 0;
    };

    void noisePass(RegionPool& pool, const Vector<uint32>& alive, const ImageFloat3& colour,
                   std::span<const ImageFloat, 8> batches, const Vector2d<uint32>& sampleCounts,
                   ToneMap tonemapper, float exposure);
    void levelPass(RegionPool& pool, const Vector<uint32>& alive,
                   const Vector2d<uint32>& sampleCounts);
    // The new state of a trusted pixel from its in-region neighbours; may ask for it to be
    // parked or for parked neighbours to wake.
    void levelPixel(uint32 entry, uint32 pixel);
    void park(Vector<uint32>& alive);
    void wake(Vector<uint32>& alive);
    void append(Vector<uint32>& list, std::atomic<uint32>& appended, uint32 value);
    bool inRegion(int64 x, int64 y) const;

    uint8 loadState(uint64 pixel) const;
    void storeState(uint64 pixel, uint8 state);

    math::Vec2u m_fullSize;
    std::atomic<uint32> m_stoppedAppended{0};
    std::atomic<uint32> m_wokenAppended{0};
    int32 m_totalsLock = 0;
    Totals m_totals;
};

// Sorts the alive list by the Morton code of each pixel's (x, y), x in the even bits, so that a
// contiguous share of it covers a compact patch of the image.
void sortByMortonCode(Vector<uint32>& alive, uint32 width);

}  // namespace qm::vessa::korvel::cpu::guiding
