// The checks of a light's emitted-ray density: directions about an axis binned by cosine and
// azimuth, the density integrated over each bin, the sampler's counts against it (scipy's
// chi-square through the lights' oracle) and the sampler's reported density against the
// light's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/geometry/frame.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa::testing {

// One emitted ray: its unit world direction and the density the sampler reported (0: none).
struct EmittedRay {
    double3 direction;
    double pdf = 0;
};

struct DensityRegime {
    const char* name;
    double3 axis;         // unit; the bins lie about it
    double lowestCosine;  // the bins cover cosines from here to 1
    std::function<EmittedRay(const math::Vec2d& u)> sample;
    std::function<double(const double3& direction)> pdf;
};

// Samples `count` rays of the regime and checks that the density integrates to 1 within 1 %
// over the bins, that every reported density is the light's own for that direction, and that
// the counts pass a chi-square test (p above 1e-4) against the integrated density.
inline void checkDensity(const DensityRegime& regime, uint32 count, uint64 seed) {
    constexpr int kCosines = 8, kAzimuths = 8, kSubCosines = 32, kSubAzimuths = 8;
    Frame frame;
    Frame::fromNormal(frame, narrow(regime.axis));
    const double3 tangent = double3::normalized(wide(frame.tangent));
    const double3 bitangent = double3::normalized(double3::cross(regime.axis, tangent));
    const double span = 1 - regime.lowestCosine;
    const auto directionAt = [&](double cosine, double azimuth) {
        const double sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
        return regime.axis * cosine +
               (tangent * std::cos(azimuth) + bitangent * std::sin(azimuth)) * sine;
    };

    // The density over each bin by the midpoint rule (dw = d cos d azimuth).
    std::vector<double> expected(kCosines * kAzimuths, 0.0);
    double total = 0;
    for (int i = 0; i < kCosines * kSubCosines; ++i) {
        const double cosine = regime.lowestCosine + span * (i + 0.5) / (kCosines * kSubCosines);
        for (int k = 0; k < kAzimuths * kSubAzimuths; ++k) {
            const double azimuth = 2 * std::numbers::pi * (k + 0.5) / (kAzimuths * kSubAzimuths);
            const double mass = regime.pdf(directionAt(cosine, azimuth)) * span /
                                (kCosines * kSubCosines) * 2 * std::numbers::pi /
                                (kAzimuths * kSubAzimuths);
            expected[(i / kSubCosines) * kAzimuths + k / kSubAzimuths] += mass;
            total += mass;
        }
    }
    EXPECT_NEAR(total, 1.0, 0.01) << regime.name;

    std::vector<double> observed(expected.size(), 0.0);
    PcgRng rng(seed);
    uint32 outside = 0, mismatched = 0;
    for (uint32 n = 0; n < count; ++n) {
        const EmittedRay ray = regime.sample({rng.uniformFloat(), rng.uniformFloat()});
        if (!(ray.pdf > 0)) continue;
        const double own = regime.pdf(ray.direction);
        if (!(std::fabs(own - ray.pdf) <= 1e-5 * ray.pdf)) ++mismatched;
        const double cosine = double3::dot(ray.direction, regime.axis);
        const int i = int((cosine - regime.lowestCosine) / span * kCosines);
        if (i < 0 || i >= kCosines) {
            ++outside;
            continue;
        }
        double azimuth = std::atan2(double3::dot(ray.direction, bitangent),
                                    double3::dot(ray.direction, tangent));
        if (azimuth < 0) azimuth += 2 * std::numbers::pi;
        const int k = std::min(kAzimuths - 1, int(azimuth / (2 * std::numbers::pi) * kAzimuths));
        observed[i * kAzimuths + k] += 1;
    }
    EXPECT_EQ(mismatched, 0u) << regime.name;
    EXPECT_EQ(outside, 0u) << regime.name;

    qm::testing::TempFolder folder;
    const std::string path = folder / "counts.bin";
    qm::testing::BinaryWriter out(path);
    double drawn = 0;
    for (double o : observed) drawn += o;
    for (size_t b = 0; b < expected.size(); ++b)
        out.put(observed[b]).put(expected[b] / total * drawn);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        qm::testing::runOracle(VESSA_LIGHTS_TESTDATA, "lights_oracle.py", "chisquare " + path), 0)
        << regime.name;
}

}  // namespace qm::vessa::testing
