// The checks every scattering material of core/materials answers to, at one hit with a fixed
// frame: the directions `sample` draws against a density by scipy's chi-square test; the light a
// white dome reflects, estimated once by sampling and once by evaluating uniform directions;
// reciprocity of the evaluated value; and `evaluate`'s pdf and weights at every sampled
// direction. Each draws from a fixed seed. An evaluate entry stands for the part of the surface
// its state's opacity gives (a blend's leaf: its weight), so its value x cosine is
// pdf x weight x that opacity.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/testing/oracle_test_support.h"
#include "core/testing/shading_hit_test_support.h"

namespace qm::vessa::testing {

// A shadow ray that brings no opacity of its own passes `passed` of the light at every wavelength
// and continues in its record.
inline void expectShadowPasses(const Material& material, float passed) {
    float transmittance[8];
    double distance = 5;
    InterfaceRecord record{};
    ShadowQuery query;
    query.recordA = &record;
    EXPECT_EQ(material.shadowTransmittance(transmittance, distance, query), &record);
    for (float value : transmittance) EXPECT_FLOAT_EQ(value, passed);
    EXPECT_EQ(distance, 0);
}

// The unit direction at polar angle theta (from +z) and azimuth phi.
inline float3 polarDirection(double theta, double phi) {
    return float3(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                  float(std::cos(theta)));
}

// The chi-square test of `samples` directions drawn by `draw` (false: no direction, not binned),
// binned on `thetaBins` equal steps of the polar angle (over the upper hemisphere, a direction
// below it in the last step, or the whole sphere with `wholeSphere`) by `phiBins` equal steps of
// the azimuth, against `density` (per solid
// angle) integrated over each cell; the densities are scaled to the binned count. scipy pools
// cells expected below five draws and fails the test below p = 1e-3.
inline void expectDirectionsFollow(const std::function<bool(float3&)>& draw,
                                   const std::function<double(const float3&)>& density,
                                   int thetaBins, int phiBins, int samples, const char* testdata,
                                   bool wholeSphere = false) {
    const double thetaRange = wholeSphere ? M_PI : M_PI / 2;
    std::vector<int64_t> counts(size_t(thetaBins * phiBins), 0);
    for (int i = 0; i < samples; ++i) {
        float3 d;
        if (!draw(d)) continue;
        const double theta = std::acos(std::clamp(double(d.z), -1.0, 1.0));
        const double phi = std::atan2(double(d.y), double(d.x)) + M_PI;
        const int t = std::min(thetaBins - 1, int(theta / thetaRange * thetaBins));
        const int p = std::min(phiBins - 1, int(phi / (2 * M_PI) * phiBins));
        ++counts[size_t(t * phiBins + p)];
    }
    // Each cell's mass by the midpoint rule on 8 x 8 sub-cells.
    constexpr int kSub = 8;
    std::vector<double> expected(counts.size(), 0);
    for (int t = 0; t < thetaBins; ++t)
        for (int p = 0; p < phiBins; ++p)
            for (int a = 0; a < kSub; ++a)
                for (int b = 0; b < kSub; ++b) {
                    const double dTheta = thetaRange / (thetaBins * kSub);
                    const double dPhi = 2 * M_PI / (phiBins * kSub);
                    const double theta = (t * kSub + a + 0.5) * dTheta;
                    const double phi = (p * kSub + b + 0.5) * dPhi - M_PI;
                    expected[size_t(t * phiBins + p)] +=
                        density(polarDirection(theta, phi)) * std::sin(theta) * dTheta * dPhi;
                }
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "cells.bin");
    out.put(uint64_t(counts.size())).put(counts.data(), counts.size());
    out.put(expected.data(), expected.size());
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        qm::testing::runOracle(testdata, "bsdf_oracle.py", "chisquare " + (folder / "cells.bin")),
        0);
}

// The same for the directions `sample` draws at the hit seen from wo, from the seed.
inline void expectSamplesFollow(HitBench& bench, const float3& wo,
                                const std::function<double(const float3&)>& density, int thetaBins,
                                int phiBins, int samples, uint64 seed, const char* testdata,
                                bool wholeSphere = false) {
    StandardRandomManager random = seededRandom(seed);
    ASSERT_TRUE(bench.setUp(wo, random));
    expectDirectionsFollow(
        [&](float3& d) {
            BsdfSample out;
            bench.material.sample(out, random, bench.state());
            d = out.direction;
            return out.pdf > 0;
        },
        density, thetaBins, phiBins, samples, testdata, wholeSphere);
}

// A mean of eight values with the standard deviation of that mean.
struct Estimate {
    double mean[8] = {};
    double sigma[8] = {};
};

template <class Draw>
Estimate estimateOf(int samples, Draw&& draw) {
    double sum[8] = {}, squares[8] = {};
    for (int i = 0; i < samples; ++i) {
        double value[8];
        draw(value);
        for (int k = 0; k < 8; ++k) {
            sum[k] += value[k];
            squares[k] += value[k] * value[k];
        }
    }
    Estimate estimate;
    for (int k = 0; k < 8; ++k) {
        estimate.mean[k] = sum[k] / samples;
        const double variance = squares[k] / samples - estimate.mean[k] * estimate.mean[k];
        estimate.sigma[k] = std::sqrt(std::max(variance, 0.0) / samples);
    }
    return estimate;
}

// The light reflected toward wo under a uniform dome of radiance 1: the mean of the sampled
// weights.
inline Estimate sampledReflection(HitBench& bench, const float3& wo, int samples, uint64 seed) {
    StandardRandomManager random = seededRandom(seed);
    EXPECT_TRUE(bench.setUp(wo, random));
    return estimateOf(samples, [&](double(&value)[8]) {
        BsdfSample out;
        bench.material.sample(out, random, bench.state());
        for (int k = 0; k < 8; ++k) value[k] = out.pdf > 0 ? out.weights[k] : 0;
    });
}

// A direction drawn uniformly over the sphere from the manager's next plain pair.
inline float3 uniformSphereDirection(RandomManager& random) {
    const math::Vec2f u = random.random2Float();
    const double z = 1 - 2 * double(u.x), r = std::sqrt(std::max(0.0, 1 - z * z));
    const double phi = 2 * M_PI * u.y;
    return float3(float(r * std::cos(phi)), float(r * std::sin(phi)), float(z));
}
// The same by evaluating directions drawn uniformly over the sphere: value x cosine x 4 pi.
inline Estimate evaluatedReflection(HitBench& bench, const float3& wo, int samples, uint64 seed) {
    StandardRandomManager random = seededRandom(seed);
    EXPECT_TRUE(bench.setUp(wo, random));
    return estimateOf(samples, [&](double(&value)[8]) {
        bench.valueTimesCosine(value, uniformSphereDirection(random));
        for (double& v : value) v *= 4 * M_PI;
    });
}

// Both estimates equal `expected` at every wavelength within three standard deviations: with
// 10^6 draws from a fixed seed that bound fails a sound material about once in 370 seeds, and a
// wrong normalisation (a missing pi or cosine) by hundreds of deviations. `floor` covers a
// sampled estimate whose weights do not vary.
inline void expectReflects(HitBench& bench, const float3& wo, const double (&expected)[8],
                           int samples, uint64 seed, double floor = 1e-6) {
    const Estimate sampled = sampledReflection(bench, wo, samples, seed);
    const Estimate evaluated = evaluatedReflection(bench, wo, samples, seed + 1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(sampled.mean[k], expected[k], std::max(3 * sampled.sigma[k], floor))
            << "sampled, wavelength " << k;
        EXPECT_NEAR(evaluated.mean[k], expected[k], std::max(3 * evaluated.sigma[k], floor))
            << "evaluated, wavelength " << k;
    }
}

// The value at (a, b) equals the value at (b, a) for every pair of directions of the upper
// hemisphere drawn from the seed, relative to `tolerance`.
inline void expectReciprocal(HitBench& bench, int pairs, uint64 seed, double tolerance = 1e-5) {
    StandardRandomManager random = seededRandom(seed);
    const auto draw = [&] {
        const math::Vec2f u = random.random2Float();
        return polarDirection(std::acos(0.05 + 0.95 * u.x), 2 * M_PI * u.y);
    };
    const auto value = [&](const float3& from, const float3& to, double(&out)[8]) {
        ASSERT_TRUE(bench.setUp(from, random));
        bench.valueTimesCosine(out, to);
        for (double& v : out) v /= to.z;
    };
    for (int i = 0; i < pairs; ++i) {
        const float3 a = draw(), b = draw();
        double ab[8], ba[8];
        value(a, b, ab);
        value(b, a, ba);
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(ab[k], ba[k], tolerance * std::max(1.0, std::fabs(ab[k]))) << i << " " << k;
    }
}

// At every sampled direction, evaluate answers an entry of the sample's state with the sample's
// pdf, and weights that stand for the same light as shares of the hit's surface (the entry's
// times its state's opacity, the sample's times the hit's), relative to `tolerance`.
inline void expectEvaluateMatchesSample(HitBench& bench, const float3& wo, int samples, uint64 seed,
                                        double tolerance = 1e-5) {
    StandardRandomManager random = seededRandom(seed);
    ASSERT_TRUE(bench.setUp(wo, random));
    int compared = 0;
    for (int i = 0; i < samples; ++i) {
        BsdfSample out;
        bench.material.sample(out, random, bench.state());
        if (!(out.pdf > 0)) continue;
        MaterialEvaluate list;
        bench.material.evaluate(list, bench.state(), toWorld(out.state->frame, out.direction),
                                bench.geometricNormal);
        const MaterialEvaluate::Entry* match = nullptr;
        for (uint32 e = 0; e < list.numContributions; ++e)
            if (list.entries[e].state == out.state) match = &list.entries[e];
        ASSERT_NE(match, nullptr) << "no entry for sample " << i;
        EXPECT_NEAR(match->pdf, out.pdf, tolerance * out.pdf) << i;
        for (int k = 0; k < 8; ++k) {
            const double sampled = double(out.weights[k]) * bench.state().opacity;
            EXPECT_NEAR(match->weights[k] * match->state->opacity, sampled,
                        tolerance * std::fabs(sampled))
                << i << " " << k;
        }
        ++compared;
    }
    EXPECT_GT(compared, samples / 2);
}

}  // namespace qm::vessa::testing
