#include "corelib/pcg_rng.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

using qm::PcgRng;
using qm::uint32;
using qm::uint64;

// The reference demonstration: stream 54, initial state 42. The coin flips and dice rolls that
// follow the first six outputs check the bounded draws against the same published run.
TEST(PcgRng, ReproducesReferenceDemonstration) {
    PcgRng rng(54, 42);
    const uint32 outputs[] = {0xA15C02B7, 0x7B47F409, 0xBA1D3330,
                              0x83D2F293, 0xBFA4784B, 0xCBED606E};
    for (uint32 expected : outputs) EXPECT_EQ(rng.uniformUInt(), expected);

    std::string coins;
    for (int i = 0; i < 65; ++i) coins += rng.uniformUInt(2) ? 'H' : 'T';
    EXPECT_EQ(coins, "HHTTTHTHHHTHTTTHHHHHTTTHHHTHTHTHTTHTTTHHHHHHTTTTHHTTTTTHTTTTTTTHT");

    std::string rolls;
    for (int i = 0; i < 33; ++i) rolls += char('1' + rng.uniformUInt(6));
    EXPECT_EQ(rolls, "341122324324335231315141564662633");
}

// The default state values are kept as given; they are the seeding of the default stream and
// state, not the reference generator's raw default initialiser.
TEST(PcgRng, DefaultSeeding) {
    const PcgRng rng;
    EXPECT_EQ(rng.state, 0xEA1B84321029EE21ULL);
    EXPECT_EQ(rng.inc, 0xB47C73972972B7B7ULL);

    const PcgRng streamOnly(7);
    const PcgRng explicitState(7, 0x853C49E6748FEA9BULL);
    EXPECT_EQ(streamOnly.state, explicitState.state);
    EXPECT_EQ(streamOnly.inc, explicitState.inc);
}

TEST(PcgRng, StreamTopBitIsIgnored) {
    for (uint64 stream : {0ULL, 54ULL, 0x123456789ABCDEFULL}) {
        PcgRng a(stream), b(stream + (1ULL << 63));
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.inc, b.inc);
        EXPECT_EQ(a.uniformUInt(), b.uniformUInt());
    }
}

TEST(PcgRng, CopyContinuesIndependently) {
    PcgRng a(3, 4);
    a.uniformUInt();
    PcgRng b = a;
    const uint32 first = a.uniformUInt();
    EXPECT_EQ(b.uniformUInt(), first);
    a.uniformUInt();
    EXPECT_NE(a.state, b.state);
}

// A generator whose next output is 0xFFFFFFFF. The rotation is 0 when the top five bits are 0;
// bits 27..58 of (old >> 18) ^ old must all be 1, which holds for old = bits 41..58 set.
PcgRng generatorWhoseNextOutputIsMax() {
    PcgRng rng;
    rng.state = ((1ULL << 18) - 1) << 41;
    return rng;
}

TEST(PcgRng, UnitDrawsNeverReachOne) {
    PcgRng top = generatorWhoseNextOutputIsMax();
    PcgRng check = top;
    ASSERT_EQ(check.uniformUInt(), 0xFFFFFFFFu);

    PcgRng forFloat = top;
    const float f = forFloat.uniformFloat();
    EXPECT_EQ(f, 1.0f - std::bit_cast<float>(0x33800000u));  // 1 - 2^-24
    EXPECT_LT(f, 1.0f);

    PcgRng forDouble = top;
    const double d = forDouble.uniformDouble();
    EXPECT_EQ(d, 1.0 - 0x1p-52);
    EXPECT_LT(d, 1.0);

    PcgRng zero;
    zero.state = 0;  // output of state 0 is 0
    EXPECT_EQ(zero.uniformFloat(), 0.0f);

    PcgRng rng(11);
    for (int i = 0; i < 100000; ++i) {
        const float x = rng.uniformFloat();
        const double y = rng.uniformDouble();
        ASSERT_TRUE(x >= 0.0f && x < 1.0f);
        ASSERT_TRUE(y >= 0.0 && y < 1.0);
    }
}

TEST(PcgRng, EachDrawTakesOneStep) {
    PcgRng a(9, 1), b(9, 1);
    a.uniformFloat();
    a.uniformDouble();
    a.uniformUInt(1);
    for (int i = 0; i < 3; ++i) b.uniformUInt();
    EXPECT_EQ(a.state, b.state);
}

TEST(PcgRng, BoundedDraws) {
    PcgRng rng(5);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(rng.uniformUInt(1), 0u);
        EXPECT_LT(rng.uniformUInt(7), 7u);
        EXPECT_LT(rng.uniformUInt(0x80000001u), 0x80000001u);
    }

    // A bound of 0 has no valid value: 0, and the generator does not move.
    const uint64 before = rng.state;
    EXPECT_EQ(rng.uniformUInt(0), 0u);
    EXPECT_EQ(rng.state, before);
}

// With bound 2^31 + 1 the threshold is 2^31 - 1: an output below it is drawn again, so the draw
// takes two steps and returns the second output's remainder.
TEST(PcgRng, BoundedDrawRejectsBelowThreshold) {
    const uint32 bound = 0x80000001u;
    const uint32 threshold = 0x7FFFFFFFu;
    PcgRng probe(21);
    for (int i = 0; i < 64; ++i) {
        PcgRng peek = probe;
        const uint32 first = peek.uniformUInt();
        const uint32 second = peek.uniformUInt();
        if (first < threshold && second >= threshold) {
            PcgRng rng = probe;
            EXPECT_EQ(rng.uniformUInt(bound), second % bound);
            EXPECT_EQ(rng.state, peek.state);
            return;
        }
        probe.uniformUInt();
    }
    FAIL() << "no rejected output in the probe range";
}

}  // namespace
