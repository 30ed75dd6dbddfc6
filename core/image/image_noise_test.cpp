// Sensor noise against the normal distribution's closed forms: its deviation, its growth with the
// value, its luminance-only change, and its independence of the threads.
#include "core/image/image_noise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/image/noise_and_grain.h"
#include "core/testing/denoise_test_support.h"

namespace qm::vessa {
namespace {

using testing::sameBytes;

ImageFloat3 flat(math::Vec2u size, const math::Vec3f& value) {
    ImageFloat3 image;
    image.resize(size);
    for (uint64 i = 0; i < image.elementCount(); ++i) image.data[i] = value;
    return image;
}

struct Moments {
    double mean, variance;
};
// The mean and variance of one channel's change over the image.
Moments changeMoments(const ImageFloat3& out, const ImageFloat3& in, int channel) {
    double sum = 0, squares = 0;
    const uint64 n = in.elementCount();
    for (uint64 i = 0; i < n; ++i) {
        const math::Vec3f o = out.data[i], p = in.data[i];
        const double d = channel == 0 ? o.x - p.x : channel == 1 ? o.y - p.y : o.z - p.z;
        sum += d;
        squares += d * d;
    }
    const double mean = sum / double(n);
    return {mean, squares / double(n) - mean * mean};
}

// Deviation 0.1 about 0.5 is clamped five deviations away, which leaves the deviation as it is
// to well within the 2 % allowed; 512 x 512 samples estimate it to 0.14 %.
TEST(ImageNoise, GaussianOfWeightOnePointSixHasADeviationOfOneTenth) {
    NoiseAndGrain settings;
    settings.setSensorNoise(true, "gaussian", 1.6f, 1);
    ASSERT_EQ(settings.noise().mode, 1);
    EXPECT_FLOAT_EQ(settings.noise().gaussianLevel, 0.1f);
    const ImageFloat3 grey = flat({512, 512}, {0.5f, 0.5f, 0.5f});
    ImageFloat3 out;
    ASSERT_TRUE(ImageNoise().apply(out, grey, 3, settings.noise()));
    for (int channel = 0; channel < 3; ++channel) {
        const Moments m = changeMoments(out, grey, channel);
        EXPECT_NEAR(std::sqrt(m.variance), 0.1, 0.002) << channel;
        EXPECT_NEAR(m.mean, 0, 0.001) << channel;
    }
    // Luminance only: every channel moves by dY, whose deviation is 0.1 |(0.2126, 0.7152, 0.0722)|.
    settings.setSensorNoise(true, "gaussian", 1.6f, 0);
    ASSERT_TRUE(ImageNoise().apply(out, grey, 3, settings.noise()));
    const double dY = 0.1 * std::sqrt(0.2126 * 0.2126 + 0.7152 * 0.7152 + 0.0722 * 0.0722);
    EXPECT_NEAR(std::sqrt(changeMoments(out, grey, 1).variance), dY, 0.02 * dY);
}

// Shot noise has variance v scale^2 at a value v: the ratio is the same at every brightness. At a
// scale of 0.03 no value below is clamped within seven deviations.
TEST(ImageNoise, PoissonVarianceGrowsWithTheValue) {
    NoiseAndGrain settings;
    settings.setSensorNoise(true, "poisson", 1.6f, 0.5f);
    ASSERT_EQ(settings.noise().mode, 2);
    EXPECT_FLOAT_EQ(settings.noise().poissonLevel, 0.3f);
    EXPECT_FLOAT_EQ(settings.noise().chromaticity, 0.5f);

    const NoiseSettings shot{0, 0.03f, 1, 2};
    for (const float v : {0.05f, 0.2f, 0.8f}) {
        const ImageFloat3 in = flat({256, 256}, {v, v, v});
        ImageFloat3 out;
        ASSERT_TRUE(ImageNoise().apply(out, in, 5, shot));
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(changeMoments(out, in, channel).variance / (v * 0.03 * 0.03), 1, 0.03)
                << v << " " << channel;
    }
    // A value of 1 is taken as 0.9999: without noise that is what comes back.
    const ImageFloat3 white = flat({4, 4}, {1, 1, 1});
    ImageFloat3 out;
    ASSERT_TRUE(ImageNoise().apply(out, white, 5, NoiseSettings{0, 0, 0, 2}));
    EXPECT_EQ(out.at(2, 3).y, 0.9999f);
}

TEST(ImageNoise, WithoutChromaticityAllThreeChannelsMoveAlike) {
    const ImageFloat3 in = flat({64, 64}, {0.3f, 0.5f, 0.7f});
    for (const NoiseSettings& settings :
         {NoiseSettings{0.03f, 0, 0, 1}, NoiseSettings{0, 0.04f, 0, 2}}) {
        ImageFloat3 out;
        ASSERT_TRUE(ImageNoise().apply(out, in, 9, settings));
        for (uint64 i = 0; i < in.elementCount(); ++i) {
            const math::Vec3f d = out.data[i] - in.data[i];
            ASSERT_NEAR(d.x, d.y, 1e-6) << settings.mode << " " << i;
            ASSERT_NEAR(d.z, d.y, 1e-6) << settings.mode << " " << i;
        }
        EXPECT_NE(changeMoments(out, in, 1).variance, 0);
    }
}

TEST(ImageNoise, TheSeedAloneDecidesTheNoise) {
    const ImageFloat3 in = testing::denoiseScene({41, 23}, 1).clean;
    const NoiseSettings settings{0.05f, 0, 0.3f, 1};
    ImageFloat3 first, again, otherThreads, otherSeed;
    ImageNoise noise;
    ASSERT_TRUE(noise.apply(first, in, 4, settings, 3));
    ASSERT_TRUE(noise.apply(again, in, 4, settings, 3));
    ASSERT_TRUE(noise.apply(otherThreads, in, 4, settings, 1));
    ASSERT_TRUE(noise.apply(otherSeed, in, 5, settings, 3));
    EXPECT_TRUE(sameBytes(first, again));
    EXPECT_TRUE(sameBytes(first, otherThreads));
    EXPECT_FALSE(sameBytes(first, otherSeed));
}

// Settings that mean no noise, as a sample image is given them: its pixels stay as they are.
TEST(ImageNoise, SettingsWithoutNoiseLeaveThePixels) {
    struct Case {
        const char* type;
        float weight;
    };
    const Case cases[] = {
        {"Gaussian", 1}, {"gaussian", 0}, {"poisson", -1}, {"gaussian", NAN}, {"uniform", 1}};
    for (const Case& c : cases) {
        NoiseAndGrain settings;
        settings.setFilmGrain(false, 0, 0, 0);
        settings.setSensorNoise(true, c.type, c.weight, 0);
        EXPECT_EQ(settings.noise().mode, 0) << c.type << " " << c.weight;
        ImageFloat3 pixels = testing::denoiseScene({8, 8}, 2).clean;
        const ImageFloat3 before = testing::copyOf(pixels);
        ASSERT_TRUE(settings.apply(pixels, 2));
        EXPECT_TRUE(sameBytes(pixels, before)) << c.type << " " << c.weight;
    }
    // A chromaticity that is not a number is taken as 0.
    NoiseAndGrain settings;
    settings.setSensorNoise(true, "gaussian", 1, NAN);
    EXPECT_EQ(settings.noise().chromaticity, 0);
}

}  // namespace
}  // namespace qm::vessa
