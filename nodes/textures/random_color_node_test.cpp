// The randomColor node as a host sees it: the colour of an instance hash, against the published
// generator's draws recomputed in Python, whatever the texture coordinate.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/testing/oracle_test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runPython;
using qm::testing::TempFolder;

using RandomColor = TextureScene;

math::Rgba colourOf(const Output& output, uint64 hash, math::Vec2f uv = math::Vec2f(0.3f, 0.6f)) {
    ShadingPoint point(uv);
    point.ctx.setHash(hash);
    math::Rgba colour;
    EXPECT_TRUE(output.impl()->asRgba(colour, &point.ctx));
    return colour;
}

TEST_F(RandomColor, HashesGiveThePublishedGeneratorsDraws) {
    read("randomColor r;");
    const Output outColor = node("r").output("outColor");
    EXPECT_EQ(colourOf(outColor, 0), math::Rgba(0.4132151732717675, 0.4007070726716674,
                                                0.6386028990705037, 0.3405325665000203));
    EXPECT_EQ(colourOf(outColor, 1), math::Rgba(0.4521884833118385, 0.9830646496226694,
                                                0.8555018284487308, 0.07359656972661532));
    // Same hash, same colour, wherever the shading point lies.
    EXPECT_EQ(colourOf(outColor, 77, math::Vec2f(5.5f, -2.0f)), colourOf(outColor, 77));
    EXPECT_NE(colourOf(outColor, 78), colourOf(outColor, 77));
}

// The reference generator (pcg32_srandom with the default initial state, XSH RR output) in
// Python, for hashes that fill every bit of the stream number; each draw times 2^-32 (1 + 2^-32).
constexpr const char* kPcgOracle = R"(
import struct, sys
M = (1 << 64) - 1
def draws(stream, count):
    inc, state = ((stream << 1) | 1) & M, 0
    step = lambda s: (s * 0x5851F42D4C957F2D + inc) & M
    state = step((step(state) + 0x853C49E6748FEA9B) & M)
    out = []
    for _ in range(count):
        old, state = state, step(state)
        shifted, turn = (((old >> 18) ^ old) >> 27) & 0xFFFFFFFF, old >> 59
        out.append(((shifted >> turn) | (shifted << (-turn & 31))) & 0xFFFFFFFF)
    return out
scale = struct.unpack("<d", struct.pack("<Q", 0x3DF00000000FFFFF))[0]
data = open(sys.argv[1], "rb").read()
for offset in range(0, len(data), 40):
    hash, *colour = struct.unpack_from("<Q4d", data, offset)
    expected = [d * scale for d in draws(hash, 4)]
    if expected != colour:
        sys.exit(f"hash {hash}: {colour} instead of {expected}")
)";

TEST_F(RandomColor, MatchesAPythonPortOfTheReferenceGenerator) {
    read("randomColor r;");
    const Output outColor = node("r").output("outColor");
    TempFolder folder;
    BinaryWriter out(folder / "colours.bin");
    for (uint64 hash :
         {uint64{0}, uint64{1}, uint64{2}, uint64{0xFFFFFFFF}, uint64{1} << 32, uint64{1} << 63,
          std::numeric_limits<uint64>::max(), uint64{0x9E3779B97F4A7C15}, uint64{123456789}}) {
        const math::Rgba colour = colourOf(outColor, hash);
        out.put(hash).put(colour.r).put(colour.g).put(colour.b).put(colour.a);
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runPython(folder, kPcgOracle, folder / "colours.bin"), 0);
}

// The alpha is the fourth draw, and the inverted colour inverts all four.
TEST_F(RandomColor, AlphaIsRandomAndInvertedWithTheRest) {
    read("randomColor r;");
    const Node r = node("r");
    const math::Rgba colour = colourOf(r.output("outColor"), 5);
    ShadingPoint point;
    point.ctx.setHash(5);
    EXPECT_EQ(evaluated<double>("r", "outAlpha", &point.ctx), colour.a);
    EXPECT_EQ(evaluated<math::Rgba>("r", "outColorInv", &point.ctx),
              math::Rgba(1 - colour.r, 1 - colour.g, 1 - colour.b, 1 - colour.a));
}

// A host that looks the two names up finds one function.
TEST(RandomColorFree, IsTheTextureBasesFree) {
    void* randomColorFree = dlsym(RTLD_DEFAULT, "randomColorFree");
    ASSERT_NE(randomColorFree, nullptr);
    EXPECT_EQ(randomColorFree, dlsym(RTLD_DEFAULT, "textureFree"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
