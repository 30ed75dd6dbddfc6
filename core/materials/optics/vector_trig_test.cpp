#include "core/materials/optics/vector_trig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm::vessa {
namespace {

float lane0(__m128 v) {
    return _mm_cvtss_f32(v);
}

// Against the library's cosine over the phases a film reaches (a micrometre of film of index 8 at
// 380 nm is about 270 radians), both signs.
TEST(VectorTrig, CosineMatchesTheLibrary) {
    double worst = 0;
    for (int i = -300000; i <= 300000; ++i) {
        const float x = float(i) * 1e-3f;
        worst = std::max(
            worst, std::fabs(double(lane0(impl::cos4(_mm_set1_ps(x)))) - std::cos(double(x))));
    }
    EXPECT_LT(worst, 2e-6);
}

// Every quadrant and octant, the axes and the origin.
TEST(VectorTrig, ArctangentMatchesTheLibrary) {
    double worst = 0;
    for (int i = -200; i <= 200; ++i)
        for (int j = -200; j <= 200; ++j) {
            const float y = float(i) * 0.05f, x = float(j) * 0.05f;
            const double expected = std::atan2(double(y), double(x));
            const double got = lane0(impl::atan2_4(_mm_set1_ps(y), _mm_set1_ps(x)));
            // pi and -pi are the same phase.
            const double error = std::fabs(got - expected);
            worst = std::max(worst, std::min(error, std::fabs(error - 2 * M_PI)));
        }
    EXPECT_LT(worst, 1e-6);
    EXPECT_EQ(lane0(impl::atan2_4(_mm_set1_ps(0), _mm_set1_ps(0))), 0);
    EXPECT_NEAR(lane0(impl::atan2_4(_mm_set1_ps(2), _mm_set1_ps(0))), M_PI / 2, 1e-7);
    EXPECT_NEAR(lane0(impl::atan2_4(_mm_set1_ps(-1e-30f), _mm_set1_ps(1e30f))), 0, 1e-7);
}

}  // namespace
}  // namespace qm::vessa
