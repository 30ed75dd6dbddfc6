// The invert node: 1 minus a scalar or a vector, by which of the two is connected, and in a
// chosen colour space.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "nodes/testing/texture_test_support.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using InvertNode = TextureScene;

void expectVec4Near(const math::Vec4& got, const math::Vec4& expected, double tolerance) {
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
    EXPECT_NEAR(got.w, expected.w, tolerance);
}

TEST_F(InvertNode, UnconnectedValuesAreInvertedAsStored) {
    for (const char* space : {"linear", "Linear", ""}) {
        fresh();
        read((std::string("invert i: .scalar = 0.25; .vector = vec4(0.1 0.2 0.3 0.4); ") +
              ".colorSpace = \"" + space + "\";")
                 .c_str());
        SCOPED_TRACE(space);
        EXPECT_EQ(evaluated<double>("i", "outScalar"), 0.75);
        expectVec4Near(evaluated<math::Vec4>("i", "outVec4"), math::Vec4(0.9, 0.8, 0.7, 0.4),
                       1e-15);
        const math::Vec2 two = evaluated<math::Vec2>("i", "outVec2");
        EXPECT_NEAR(two.x, 0.9, 1e-15);
        EXPECT_NEAR(two.y, 0.8, 1e-15);
        const math::Vec3 three = evaluated<math::Vec3>("i", "outVec3");
        EXPECT_NEAR(three.z, 0.7, 1e-15);
    }
}

// Only the vector connected: the scalar output inverts its mean. Only the scalar connected: the
// vector outputs invert it in every component, the fourth kept.
TEST_F(InvertNode, TheConnectedInputServesBothKinds) {
    read(
        "invert source: .vector = vec4(0.8 0.6 0.4 0.8);\n"
        "number third: .value = 0.3;\n"
        "invert byVector: .scalar = 0.9; .vector |= source.outVec4;\n"
        "invert byScalar: .scalar |= third.outValue; .vector = vec4(0.1 0.1 0.1 0.1);");
    EXPECT_NEAR(evaluated<double>("byVector", "outScalar"), 0.5, 1e-15);
    expectVec4Near(evaluated<math::Vec4>("byVector", "outVec4"), math::Vec4(0.8, 0.6, 0.4, 0.8),
                   1e-15);
    const math::Vec3 three = evaluated<math::Vec3>("byScalar", "outVec3");
    EXPECT_NEAR(three.x, 0.7, 1e-15);
    EXPECT_NEAR(three.y, 0.7, 1e-15);
    EXPECT_NEAR(three.z, 0.7, 1e-15);
    expectVec4Near(evaluated<math::Vec4>("byScalar", "outVec4"), math::Vec4(0.7, 0.7, 0.7, 0.3),
                   1e-15);
    EXPECT_NEAR(evaluated<double>("byScalar", "outScalar"), 0.7, 1e-15);
}

// In sRGB the value is encoded, inverted and decoded, in single precision.
TEST_F(InvertNode, InvertsInTheChosenColourSpace) {
    read("invert i: .scalar = 0.2; .vector = vec4(0.05 0.5 0.9 0.6); .colorSpace = \"sRGB\";");
    std::istringstream expected(commandOutput("/usr/bin/python3 " VESSA_TEXTURES_TESTDATA
                                              "/srgb_oracle.py eid 0.2 "
                                              "0.05 0.5 0.9"));
    double scalar = 0;
    math::Vec4 vector(0, 0, 0, 0.6);
    ASSERT_TRUE(expected >> scalar >> vector.x >> vector.y >> vector.z);
    EXPECT_NEAR(evaluated<double>("i", "outScalar"), scalar, 1e-6);
    expectVec4Near(evaluated<math::Vec4>("i", "outVec4"), vector, 1e-6);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
