#include "core/sampling/pcg_streams.h"

#include <gtest/gtest.h>

#include <bit>

namespace qm::vessa {
namespace {

// The published reference run first: stream 54 seeded with 42. A generator that fails it makes
// every fixed stream below meaningless.
TEST(PcgStreams, GeneratorReproducesTheReferenceRun) {
    PcgRng rng(54, 42);
    EXPECT_EQ(rng.uniformUInt(), 0xA15C02B7u);
    EXPECT_EQ(rng.uniformUInt(), 0x7B47F409u);
    EXPECT_EQ(rng.uniformUInt(), 0xBA1D3330u);
}

// The first outputs of every fixed stream, from a few lines of Python over the same raw state
// and increment (output of the state before the step, XSH-RR).
TEST(PcgStreams, RawStatesGiveTheirRecordedOutputs) {
    struct Case {
        const char* name;
        PcgStream stream;
        uint32 outputs[3];
    };
    const Case cases[] = {
        {"random managers", kRandomManagerStream, {0x152CA78D, 0x027C6003, 0xCB07BBF3}},
        {"placement", kPlacementStream, {0x1BBEB4F2, 0xE82E89E9, 0x681CFDEB}},
        {"grass rotation", kGrassRotationStream, {0xBB0BF5CB, 0x5E6202EB, 0xEB8F8878}},
        {"grass density", kGrassDensityStream, {0x77955888, 0x479DF633, 0x25BFC1F5}},
        {"grass length", kGrassLengthStream, {0x59125B1E, 0xAD94E5AE, 0x7E82172F}},
    };
    for (const Case& c : cases) {
        PcgRng rng = c.stream.start();
        EXPECT_EQ(rng.state, c.stream.state) << c.name;
        EXPECT_EQ(rng.inc, c.stream.increment) << c.name;
        for (uint32 expected : c.outputs) EXPECT_EQ(rng.uniformUInt(), expected) << c.name;
    }
}

// The placement stream is the reference seeding's default state, so both name one sequence.
TEST(PcgStreams, PlacementStreamIsTheDefaultSeeding) {
    const PcgRng seeded;
    EXPECT_EQ(seeded.state, kPlacementStream.state);
    EXPECT_EQ(seeded.inc, kPlacementStream.increment);
}

// Outputs become [0, 1) through the float just below 2^-32.
TEST(PcgStreams, UnitScaleIsTheFloatBelowTwoToTheMinus32) {
    EXPECT_EQ(std::bit_cast<uint32>(2.3283063e-10f), 0x2F7FFFFFu);
    PcgRng rng = kPlacementStream.start();
    EXPECT_EQ(rng.uniformFloat(), float(0x1BBEB4F2u) * 2.3283063e-10f);
}

}  // namespace
}  // namespace qm::vessa
