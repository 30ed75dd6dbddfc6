#pragma once

#include <bit>

#include "corelib/types.h"

namespace qm {

// The 32-bit PCG generator with 64-bit state and the XSH RR output (pcg32), seeded with the
// reference procedure. A plain value: a copy continues the same sequence on its own.
class PcgRng {
public:
    static constexpr uint64 kMultiplier = 0x5851F42D4C957F2DULL;
    static constexpr uint64 kDefaultStream = 0xDA3E39CB94B95BDBULL;
    static constexpr uint64 kDefaultInitialState = 0x853C49E6748FEA9BULL;

    constexpr PcgRng() : PcgRng(kDefaultStream, kDefaultInitialState) {}
    constexpr explicit PcgRng(uint64 stream) : PcgRng(stream, kDefaultInitialState) {}
    constexpr PcgRng(uint64 stream, uint64 initialState) : inc((stream << 1) | 1u) {
        step();
        state += initialState;
        step();
    }

    // The next 32-bit output.
    constexpr uint32 uniformUInt() {
        const uint64 old = state;
        step();
        const uint32 xorShifted = static_cast<uint32>(((old >> 18) ^ old) >> 27);
        return std::rotr(xorShifted, static_cast<int>(old >> 59));
    }

    // A value in [0, bound) without bias: outputs below (2^32 - bound) mod bound are rejected so
    // that every remainder is equally likely. A bound of 0 has no valid value and gives 0
    // without drawing.
    constexpr uint32 uniformUInt(uint32 bound) {
        if (bound == 0) return 0;
        const uint32 threshold = (0u - bound) % bound;
        for (;;) {
            const uint32 r = uniformUInt();
            if (r >= threshold) return r % bound;
        }
    }

    // [0, 1): the scale is the largest value below 2^-32, so the top output stays below 1.
    constexpr float uniformFloat() {
        return static_cast<float>(uniformUInt()) * std::bit_cast<float>(0x2F7FFFFFu);
    }
    constexpr double uniformDouble() {
        return static_cast<double>(uniformUInt()) * std::bit_cast<double>(0x3DF00000000FFFFFULL);
    }

    uint64 state = 0;
    uint64 inc = 1;  // always odd; selects the stream

private:
    constexpr void step() { state = state * kMultiplier + inc; }
};

}  // namespace qm
