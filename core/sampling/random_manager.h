#pragma once

#include "corelib/math_vectors.h"
#include "corelib/pcg_rng.h"
#include "corelib/types.h"

namespace qm::vessa {

// Where every random decision of a path draws its numbers: sample dimensions (which a
// low-discrepancy sequence may serve) and plain generator values (which never advance the
// dimension). An operation that returns several values fills them from the last component to
// the first (the first draw goes to y of two, z of three, w of four); that order is part of
// every sequence. The operations are in the order of the interface's slots.
class RandomManager {
public:
    // Uniform in [0, n) without bias. n = 0 has no value: it records the soft assertion
    // "uniformInt(0)" and gives 0 without a draw.
    virtual uint32 uniformInt(uint32 n) = 0;
    // One raw 32-bit output.
    virtual uint32 nextUInt() = 0;

    // The next sample dimensions, in [0, 1).
    virtual double sample1D() = 0;
    virtual math::Vec2d sample2D() = 0;
    virtual float sample1DFloat() = 0;
    virtual math::Vec2f sample2DFloat() = 0;

    // Plain values in [0, 1).
    virtual float randomFloat() = 0;
    virtual math::Vec2f random2Float() = 0;
    // randomFloat three and four times.
    virtual math::Vec3f random3Float();
    virtual math::Vec4f random4Float();
    virtual double randomDouble() = 0;
    virtual math::Vec2d random2Double() = 0;
    // randomDouble three and four times.
    virtual math::Vec3d random3Double();
    virtual math::Vec4d random4Double();

protected:
    // Managers live inside the records of their owners and are never deleted through this
    // interface.
    ~RandomManager() = default;
};

// The managers' uniformInt over their generator: PCG32's rejection rule, and for n = 0 the soft
// assertion "uniformInt(0)" and 0 without a draw.
uint32 uniformIntFrom(PcgRng& rng, uint32 n);

// A tuple of `draw()` values, the first draw in the last component.
template <class Tuple, class Draw>
Tuple fillFromLast(Draw&& draw) {
    Tuple t;
    if constexpr (requires { t.w; }) t.w = draw();
    if constexpr (requires { t.z; }) t.z = draw();
    t.y = draw();
    t.x = draw();
    return t;
}

}  // namespace qm::vessa
