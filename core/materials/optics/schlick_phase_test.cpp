#include "core/materials/optics/schlick_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/testing/bsdf_test_support.h"

namespace qm::vessa {
namespace {

constexpr float kAnisotropies[] = {-0.7f, 0, 0.3f, 0.9f};

TEST(SchlickPhase, ParameterRange) {
    EXPECT_EQ(SchlickPhase::parameter(0), 0);
    // g' = 0.9381, k0 = (1.55 - 0.55 g'^2) g' = 0.99997.
    EXPECT_NEAR(SchlickPhase::parameter(1), 0.995 * (1 - 3.1e-5 * 3.1e-5), 1e-6);
    EXPECT_GE(SchlickPhase::parameter(-1), -0.95f);
    for (int i = -100; i <= 100; ++i) {
        const float k = SchlickPhase::parameter(float(i) / 100);
        EXPECT_GE(k, -0.95f);
        EXPECT_LE(k, 0.995f);
        if (i > -100) EXPECT_GE(k, SchlickPhase::parameter(float(i - 1) / 100));
    }
}

TEST(SchlickPhase, IsotropicIsUniform) {
    const double3 a(0, 0, 1), b = double3::normalized(double3(0.3, -0.8, 0.1));
    EXPECT_DOUBLE_EQ(SchlickPhase::eval(a, b, 0), 1 / (4 * M_PI));
    EXPECT_DOUBLE_EQ(SchlickPhase::eval(b, b, 0), 1 / (4 * M_PI));
    const float3 axis(0, 0, 1);
    for (float u : {0.0f, 0.1f, 0.5f, 0.93f, 1.0f}) {
        float3 dir;
        EXPECT_NEAR(SchlickPhase::sample(dir, axis, 0, float2(u, 0.3f)), 1 / (4 * M_PI), 1e-7);
        EXPECT_NEAR(dir.z, 2 * u - 1, 1e-6) << u;
        double3 wide;
        SchlickPhase::sampleDouble(wide, double3(0, 0, 1), 0, math::Vec2d(u, 0.3));
        EXPECT_NEAR(wide.z, 2 * double(u) - 1, 1e-7) << u;
    }
}

// The density over the sphere by the midpoint rule in the cosine about a (it depends on nothing
// else): 1 for every anisotropy.
TEST(SchlickPhase, DensityIntegratesToOne) {
    const double3 a(0, 0, 1);
    for (float g : kAnisotropies) {
        constexpr int kSteps = 200000;
        double sum = 0;
        for (int i = 0; i < kSteps; ++i) {
            const double c = -1 + (i + 0.5) * 2.0 / kSteps;
            sum += SchlickPhase::eval(a, double3(std::sqrt(1 - c * c), 0, c), g);
        }
        EXPECT_NEAR(sum * 2.0 / kSteps * 2 * M_PI, 1, 1e-6) << g;
    }
}

// The drawn directions, in both precisions, follow eval about a tilted axis, and each sample's
// density is eval's.
TEST(SchlickPhase, SamplesFollowTheDensity) {
    const double3 axis = double3::normalized(double3(0.4, -0.2, 0.7));
    for (float g : kAnisotropies) {
        SCOPED_TRACE(g);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> unit(0, 1);
        auto density = [&](const float3& d) { return SchlickPhase::eval(axis, wide(d), g); };
        testing::expectDirectionsFollow(
            [&](float3& d) {
                const float pdf =
                    SchlickPhase::sample(d, narrow(axis), g, float2(unit(random), unit(random)));
                EXPECT_NEAR(pdf, density(d), 1e-4 * pdf);
                return true;
            },
            density, 16, 16, 200000, VESSA_MATERIALS_TESTDATA, true);
        testing::expectDirectionsFollow(
            [&](float3& d) {
                double3 drawn;
                const double pdf = SchlickPhase::sampleDouble(
                    drawn, axis, g, math::Vec2d(unit(random), unit(random)));
                d = narrow(drawn);
                EXPECT_NEAR(pdf, SchlickPhase::eval(axis, drawn, g), 1e-6 * pdf);
                return true;
            },
            density, 16, 16, 200000, VESSA_MATERIALS_TESTDATA, true);
    }
}

// Along +z the plane z = 0 is the equator: the lower share is the mass below it, (1 - k) / 2.
TEST(SchlickPhase, SplitAlongTheNormal) {
    for (float g : kAnisotropies) {
        const float k = SchlickPhase::parameter(g);
        SchlickSplitSample split;
        const float upperPdf =
            SchlickPhase::sampleSplit(split, double3(0, 0, 1), g, math::Vec2d(0.5, 0.25));
        EXPECT_NEAR(split.t, (1 - k) / 2, 1e-6) << g;
        EXPECT_EQ(upperPdf, split.upperPdf);
        EXPECT_GT(split.upper.z, 0);
        EXPECT_LT(split.lower.z, 0);
        EXPECT_NEAR(split.upperPdf, SchlickPhase::eval(double3(0, 0, 1), wide(split.upper), g),
                    1e-5 * split.upperPdf);
        EXPECT_NEAR(split.lowerPdf, SchlickPhase::eval(double3(0, 0, 1), wide(split.lower), g),
                    1e-5 * split.lowerPdf);
    }
}

// About a tilted axis the share t is where the drawn direction crosses the plane at that azimuth:
// the ends of both ranges lie on the plane, and their pdfs are zeroed there. (The share is that
// of an axis above the plane, as the layers use it.)
TEST(SchlickPhase, SplitCrossesThePlaneAtTheShare) {
    for (const double3& axis : {double3(0.6, 0, 0.8), double3(-0.3, 0.5, 0.2), double3(0, 1, 0.05)})
        for (float g : kAnisotropies)
            for (double azimuth : {0.05, 0.3, 0.6, 0.85}) {
                SCOPED_TRACE(::testing::Message() << g << " " << azimuth << " " << axis.z);
                const double3 unitAxis = double3::normalized(axis);
                SchlickSplitSample atEnd;
                SchlickPhase::sampleSplit(atEnd, unitAxis, g, math::Vec2d(0, azimuth));
                EXPECT_NEAR(atEnd.upper.z, 0, 1e-4);  // single-precision directions
                EXPECT_EQ(atEnd.upperPdf, atEnd.upper.z < 1e-6f ? 0 : atEnd.upperPdf);
                SchlickPhase::sampleSplit(atEnd, unitAxis, g, math::Vec2d(1, azimuth));
                EXPECT_NEAR(atEnd.lower.z, 0, 1e-4);
                SchlickSplitSample inside;
                SchlickPhase::sampleSplit(inside, unitAxis, g, math::Vec2d(0.5, azimuth));
                EXPECT_GT(inside.upper.z, 0);
                EXPECT_LT(inside.lower.z, 0);
            }
}

// sampleUpper's density, conditioned on the upper hemisphere, integrates to 1 over it: the mean
// of 1 / pdf over its own draws is the hemisphere's solid angle 2 pi (axes above the plane).
TEST(SchlickPhase, UpperSampleDensityIsNormalised) {
    for (const double3& axis : {double3(0, 0, 1), double3(0.6, 0, 0.8), double3(0.8, 0.3, 0.2)})
        for (float g : kAnisotropies) {
            SCOPED_TRACE(::testing::Message() << g << " " << axis.x);
            const double3 unitAxis = double3::normalized(axis);
            std::mt19937 random(5);
            std::uniform_real_distribution<double> unit(0, 1);
            constexpr int kDraws = 200000;
            double sum = 0, sumSquares = 0;
            int zero = 0;
            for (int i = 0; i < kDraws; ++i) {
                double full;
                double3 dir;
                const double pdf = SchlickPhase::sampleUpper(
                    full, dir, unitAxis, g, math::Vec2d(unit(random), unit(random)));
                if (pdf == 0) {
                    EXPECT_LT(dir.z, 1e-6);
                    ++zero;
                    continue;
                }
                EXPECT_GT(dir.z, 0);
                EXPECT_NEAR(full, SchlickPhase::eval(unitAxis, dir, g), 1e-6 * full);
                sum += 1 / pdf;
                sumSquares += 1 / (pdf * pdf);
            }
            EXPECT_LT(zero, kDraws / 1000);
            const double mean = sum / kDraws;
            const double sigma = std::sqrt((sumSquares / kDraws - mean * mean) / kDraws);
            // 5 sigma of the estimate, plus the draws lost within 1e-6 of the plane.
            EXPECT_NEAR(mean, 2 * M_PI, 5 * sigma + 1e-3) << "sigma " << sigma;
        }
}

}  // namespace
}  // namespace qm::vessa
