// Film grain against the Boolean model's closed forms: grain counts, coverage, the kept mean
// luminance, and the images grain leaves alone.
#include "core/image/film_grain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/sampling/colour_spaces.h"
#include "core/testing/denoise_test_support.h"

namespace qm::vessa {
namespace {

using testing::copyOf;
using testing::sameBytes;

ImageFloat flatChannel(math::Vec2u size, float value) {
    ImageFloat image;
    image.create(size);
    image.fill(value);
    return image;
}

// The mean of a channel without its outermost pixels, which lack the grains of pixels outside.
double innerMean(const ImageFloat& image) {
    double sum = 0;
    for (uint32 y = 1; y + 1 < image.height; ++y)
        for (uint32 x = 1; x + 1 < image.width; ++x) sum += image.at(x, y);
    return sum / double((image.width - 2) * (image.height - 2));
}

double normalCdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// E[r^2] of a grain radius: the log-normal draw clamped to [low, high].
double meanSquaredRadius(double mu, double sigma, double low, double high) {
    const double a = (std::log(low) - mu) / sigma, b = (std::log(high) - mu) / sigma;
    const double inside = std::exp(2 * mu + 2 * sigma * sigma) *
                          (normalCdf(b - 2 * sigma) - normalCdf(a - 2 * sigma));
    return low * low * normalCdf(a) + inside + high * high * (1 - normalCdf(b));
}

TEST(FilmGrain, TooSmallARadiusLeavesTheImage) {
    const ImageFloat3 in = testing::denoiseScene({16, 9}, 1).clean;
    for (const float radius : {0.0049f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        ImageFloat3 out;
        ASSERT_TRUE(FilmGrain().render(out, in, 0, 2, {radius, 0.5f, 0}));
        EXPECT_TRUE(sameBytes(out, in)) << radius;
    }
}

TEST(FilmGrain, TheRadiusDistributionIsLogNormal) {
    FilmGrain grain;
    ASSERT_TRUE(grain.prepare(0, {0.03125f, 0.125f, 0}));
    EXPECT_EQ(grain.radiusDeviation, 0.00390625f);
    const double sigma = std::sqrt(std::log(1 + 0.125 * 0.125));
    const double mu = std::log(0.03125 / std::sqrt(1 + 0.125 * 0.125));
    EXPECT_NEAR(grain.sigma, sigma, 1e-6);
    EXPECT_NEAR(grain.mu, mu, 1e-5);
    EXPECT_NEAR(grain.maximumRadius, std::exp(mu + 3.090232 * sigma), 1e-6);
    // Its largest grains reach 0.03 pixels: drawn grain by grain.
    EXPECT_EQ(grain.pixelWise, 0);
    EXPECT_TRUE(grain.coverage.empty());
    // All below 0.03: the coverage table instead, one entry per grain count up to the largest.
    ASSERT_TRUE(grain.prepare(0, {0.02f, 0.125f, 0}));
    EXPECT_EQ(grain.pixelWise, 1);
    EXPECT_EQ(grain.coverage.size(), grain.maximumGrainCount);
    EXPECT_GT(grain.maximumGrainCount, 2.9316895 / (0.02 * 0.02));
    EXPECT_LT(grain.coverage.front(), grain.coverage.back());
    EXPECT_LE(grain.coverage.back(), 1);
}

// Sample means within four standard errors of lambda, sample variances within four of theirs
// ((lambda + 2 lambda^2) / n), on both sides of the switch to the normal draw at 60.
TEST(FilmGrain, PoissonDrawsHaveMeanAndVarianceLambda) {
    constexpr int kDraws = 100000;
    for (const double lambda : {0.3, 4.0, 59.0, 60.0, 1000.0}) {
        Rng rng(17, 1);
        double sum = 0, squares = 0;
        for (int i = 0; i < kDraws; ++i) {
            const double k = poissonDraw(rng, lambda);
            sum += k;
            squares += k * k;
        }
        const double mean = sum / kDraws, variance = squares / kDraws - mean * mean;
        EXPECT_NEAR(mean, lambda, 4 * std::sqrt(lambda / kDraws)) << lambda;
        EXPECT_NEAR(variance, lambda, 4 * std::sqrt((lambda + 2 * lambda * lambda) / kDraws))
            << lambda;
    }
}

// Both renderers choose lambda for a pixel's value v as -ln(1 - v) / (pi E[r^2]) with
// E[r^2] = mu_r^2 + sigma_r^2. Grain-wise, the expected coverage of a Boolean model of density
// lambda is 1 - exp(-lambda pi E[r^2]) over the radii actually drawn (log-normal, clamped to the
// minimum and maximum radius). Pixel-wise, the table's entry k is the coverage of a mask of side
// 1 (in pixels) after k + 1 disks of the mean radius, clipped to it, about 1 - exp(-(k + 1) a)
// with a the mean area inside, pi mu^2 - 8 mu^3 / 3 + mu^4 / 2 (as two uniform points of a unit
// square lie within mu of each other), read at a Poisson count N:
// E = 1 - exp(-a) exp(lambda (exp(-a) - 1)). Over 62 x 62 pixels the mean is far inside 3 %
// (the cases come within 2 %).
TEST(FilmGrain, CoverageFollowsTheModelOfEachRenderer) {
    struct Case {
        GrainSettings settings;
        uint8 pixelWise;
    };
    for (const Case& c : {Case{{0.2f, 0.25f, 0}, 0}, Case{{0.02f, 0.125f, 0}, 1}})
        for (const float value : {0.2f, 0.5f, 0.8f}) {
            const double mu = c.settings.radius, sigma = mu * c.settings.deviation;
            FilmGrain grain;
            ASSERT_TRUE(grain.prepare(4, c.settings));
            ASSERT_EQ(grain.pixelWise, c.pixelWise);
            ImageFloat out;
            Rng tiles(4, 1);
            ASSERT_TRUE(grain.renderChannel(out, flatChannel({64, 64}, value), tiles, 3));
            const double lambda = -std::log(1 - double(value)) / (M_PI * (mu * mu + sigma * sigma));
            const double a = M_PI * mu * mu - 8 * mu * mu * mu / 3 + mu * mu * mu * mu / 2;
            const double expected =
                c.pixelWise
                    ? 1 - std::exp(-a) * std::exp(lambda * (std::exp(-a) - 1))
                    : 1 - std::exp(-lambda * M_PI *
                                   meanSquaredRadius(grain.mu, grain.sigma, grain.minimumRadius,
                                                     grain.maximumRadius));
            EXPECT_NEAR(innerMean(out) / expected, 1, 0.03) << c.settings.radius << " " << value;
        }
}

TEST(FilmGrain, OneIsTakenAsJustBelowOne) {
    // Pixel-wise, then grain-wise.
    for (const GrainSettings& settings :
         {GrainSettings{0.02f, 0.125f, 0}, GrainSettings{0.2f, 0.25f, 0}}) {
        const float radius = settings.radius;
        FilmGrain grain;
        ASSERT_TRUE(grain.prepare(1, settings));
        EXPECT_EQ(grain.pixelWise, radius < 0.1f ? 1 : 0);
        ImageFloat one, below;
        Rng tiles(1, 1), sameTiles(1, 1);
        ASSERT_TRUE(grain.renderChannel(one, flatChannel({24, 24}, 1.0f), tiles, 2));
        ASSERT_TRUE(grain.renderChannel(below, flatChannel({24, 24}, 0.9999f), sameTiles, 2));
        ASSERT_EQ(std::memcmp(one.data, below.data, 24 * 24 * sizeof(float)), 0) << radius;
        EXPECT_GT(innerMean(one), 0.9) << radius;
    }
}

double meanLuminance(const ImageFloat3& image) {
    double sum = 0;
    for (uint64 i = 0; i < image.elementCount(); ++i) sum += rgbToXyz(image.data[i]).y;
    return sum / double(image.elementCount());
}

TEST(FilmGrain, TheMeanLuminanceIsKept) {
    const ImageFloat3 in = testing::denoiseScene({48, 32}, 5).clean;
    for (const GrainSettings& settings :
         {GrainSettings{0.2f, 0.25f, 0}, GrainSettings{0.02f, 0.125f, 0.6f}}) {
        ImageFloat3 out;
        ASSERT_TRUE(FilmGrain().render(out, in, 3, 2, settings));
        EXPECT_FALSE(sameBytes(out, in));
        EXPECT_NEAR(meanLuminance(out) / meanLuminance(in), 1, 1e-4) << settings.radius;
    }
}

TEST(FilmGrain, TheSameSeedAndThreadCountGiveTheSameBytes) {
    const ImageFloat3 in = testing::denoiseScene({40, 30}, 6).clean;
    const GrainSettings settings{0.1f, 0.5f, 0.3f};
    ImageFloat3 first, again, otherSeed;
    ASSERT_TRUE(FilmGrain().render(first, in, 7, 3, settings));
    ASSERT_TRUE(FilmGrain().render(again, in, 7, 3, settings));
    ASSERT_TRUE(FilmGrain().render(otherSeed, in, 8, 3, settings));
    EXPECT_TRUE(sameBytes(first, again));
    EXPECT_FALSE(sameBytes(first, otherSeed));
}

// A pixel that is not a number draws no grain (its count would never be found) and does not
// reach the others through the mean luminance.
TEST(FilmGrain, APixelThatIsNotANumberStaysItsOwn) {
    ImageFloat3 in = testing::denoiseScene({20, 20}, 7).clean;
    in.at(4, 5).y = std::numeric_limits<float>::quiet_NaN();
    for (const GrainSettings& settings :
         {GrainSettings{0.02f, 0.125f, 0}, GrainSettings{0.2f, 0.25f, 0}}) {
        ImageFloat3 out;
        ASSERT_TRUE(FilmGrain().render(out, in, 1, 2, settings));
        for (uint32 y = 0; y < 20; ++y)
            for (uint32 x = 0; x < 20; ++x) {
                if (x == 4 && y == 5) continue;
                const math::Vec3f c = out.at(x, y);
                ASSERT_TRUE(std::isfinite(c.x + c.y + c.z)) << x << " " << y;
            }
    }
}

}  // namespace
}  // namespace qm::vessa
