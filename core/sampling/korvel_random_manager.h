#pragma once

#include "core/sampling/halton_tables.h"
#include "core/sampling/pcg_streams.h"
#include "core/sampling/radical_inverse.h"
#include "core/sampling/random_manager.h"

namespace qm::vessa {

// A path's random manager in the main solver: sample dimensions below Dimensions come from the
// scrambled radical inverse at the camera sample's index, every later dimension and every plain
// value from PCG32. The path stages set sampleIndex and dimension when a camera sample starts and
// attach the render's tables before the first draw.
template <uint32 Dimensions>
class KorvelRandomManager final : public RandomManager {
    static_assert(Dimensions <= kRadicalInverseDimensions);

public:
    KorvelRandomManager() : rng(kRandomManagerStream.start()) {}

    uint32 uniformInt(uint32 n) override { return uniformIntFrom(rng, n); }
    uint32 nextUInt() override { return rng.uniformUInt(); }

    double sample1D() override { return sampleOne<double>(); }
    math::Vec2d sample2D() override { return samplePair<math::Vec2d>(); }
    float sample1DFloat() override { return sampleOne<float>(); }
    math::Vec2f sample2DFloat() override { return samplePair<math::Vec2f>(); }

    float randomFloat() override { return rng.uniformFloat(); }
    math::Vec2f random2Float() override { return plain<math::Vec2f>(); }
    math::Vec3f random3Float() override { return plain<math::Vec3f>(); }
    math::Vec4f random4Float() override { return plain<math::Vec4f>(); }
    double randomDouble() override { return rng.uniformDouble(); }
    math::Vec2d random2Double() override { return plain<math::Vec2d>(); }
    math::Vec3d random3Double() override { return plain<math::Vec3d>(); }
    math::Vec4d random4Double() override { return plain<math::Vec4d>(); }

    // In this order: the path stages may re-seed the generator when a camera sample starts.
    PcgRng rng;
    uint64 sampleIndex = 0;
    uint32 dimension = 0;  // the next sample dimension; it stops at Dimensions
    const HaltonTables* tables = nullptr;

private:
    double inverse(uint32 d) const {
        return scrambledRadicalInverse(tables ? &tables->digits : nullptr, d, sampleIndex);
    }

    template <class Component>
    Component plainValue() {
        if constexpr (sizeof(Component) == sizeof(float))
            return rng.uniformFloat();
        else
            return rng.uniformDouble();
    }

    template <class Component>
    Component sampleOne() {
        if (dimension >= Dimensions) return plainValue<Component>();
        return Component(inverse(dimension++));
    }

    // y takes the first dimension and x the next; past the last one PCG32 fills y, then x.
    template <class Pair>
    Pair samplePair() {
        using Component = typename Pair::Component;
        Pair v;
        if (dimension < Dimensions - 1) {
            v.y = Component(inverse(dimension));
            v.x = Component(inverse(dimension + 1));
            dimension += 2;
        } else if (dimension == Dimensions - 1) {
            v.y = Component(inverse(dimension));
            dimension = Dimensions;
            v.x = plainValue<Component>();
        } else {
            v.y = plainValue<Component>();
            v.x = plainValue<Component>();
        }
        return v;
    }

    // Plain values in the tuple's precision, without calls through the interface.
    template <class Tuple>
    Tuple plain() {
        return fillFromLast<Tuple>([this] { return plainValue<typename Tuple::Component>(); });
    }
};

}  // namespace qm::vessa
