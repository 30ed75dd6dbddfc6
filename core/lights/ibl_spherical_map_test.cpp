#include "core/lights/ibl_spherical_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/lights/ibl.h"
#include "core/lights/ibl_emitter.h"
#include "core/testing/oracle_test_support.h"
#include "core/world/instance.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// An RGB float image held by `ref`, every pixel from `pixel(x, y)`.
template <class Pixel>
void holdImage(ImageTextureRef& ref, uint32 w, uint32 h, Pixel&& pixel) {
    auto* image = new ImageTexture;
    ASSERT_TRUE(image->allocate(math::Vec2u(w, h), ImageTextureFormat::Rgbf));
    float* p = image->floats();
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x) {
            const math::Vec3f c = pixel(x, y);
            float* at = p + (uint64(y) * w + x) * 3;
            at[0] = c.x, at[1] = c.y, at[2] = c.z;
        }
    ref.adopt(nullptr, image, -1);
}

// Uniform floats in [0, 1) from a fixed seed, the same on every machine.
struct Uniforms {
    std::mt19937 engine{20261229};
    float next() { return float(engine() >> 8) * 0x1p-24f; }
};

float2 uvOf(const double3& d) {
    return latLongUv(d);
}

TEST(IblLatLong, MapsTheAxesAsTheDomeDoes) {
    struct Case {
        const char* name;
        double3 direction;
        float u, v;
        uint32 row, column;
    };
    const float b = IblSphericalMap::kBelowOne;
    const Case cases[] = {
        {"up", {0, 0, 1}, 0, 0, 0, 0},
        {"down", {0, 0, -1}, 0, b, 1023, 0},
        {"-x", {-1, 0, 0}, 0.25f * b, 0.5f * b, 511, 511},
        {"-y", {0, -1, 0}, 0, 0.5f * b, 511, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float2 uv = uvOf(c.direction);
        EXPECT_FLOAT_EQ(uv.x, c.u);
        EXPECT_FLOAT_EQ(uv.y, c.v);
        const uint32 cell = IblSphericalMap::cellOf(uv);
        EXPECT_EQ(cell / 2048, c.row);
        EXPECT_EQ(cell % 2048, c.column);
    }
}

TEST(IblLatLong, RowWeightsAreTheRowsZoneAreas) {
    IblSphericalMap map;
    IblEmitter empty;
    map.create(empty, 1);
    double sum = 0;
    for (float w : map.rowWeight) sum += w;
    EXPECT_NEAR(sum, 1, 1e-6);
    // z of the row's lower edge is rounded to a float near 1: half an ulp there (2^-25), halved.
    EXPECT_NEAR(map.rowWeight[0], (1 - std::cos(kPi / 1024)) / 2, 0x1p-26);
    EXPECT_NEAR(map.rowWeight[1023], map.rowWeight[0], 0);
    EXPECT_FALSE(map.sampled());
    EXPECT_TRUE(map.excluded);
    EXPECT_TRUE(map.isEnvironmentMap);
}

TEST(IblLatLong, TransformEdgeCases) {
    IblSphericalMap map;
    map.setTransform({0, 1}, {0, 0}, kIdentity);
    EXPECT_FLOAT_EQ(map.uvScale.x, 0.0001f);
    EXPECT_FLOAT_EQ(map.invUvScale.x, 10000.0f);
    EXPECT_TRUE(map.hasUvTransform);
    EXPECT_FALSE(map.hasRotation);

    map.setTransform({1, 1}, {0, 0}, kIdentity);
    EXPECT_FALSE(map.hasUvTransform);
    const double flat[9] = {1e-9, 0, 0, 0, 1e-9, 0, 0, 0, 1e-9};
    map.setTransform({1, 1}, {0, 0}, flat);
    EXPECT_FALSE(map.hasRotation) << "a determinant of 1e-27 cannot be inverted";
    double3 up(0, 0, 1);
    EXPECT_EQ(map.directionToUv(up).y, 0);
    const double nan = std::nan("");
    const double broken[9] = {nan, 0, 0, 0, 1, 0, 0, 0, 1};
    map.setTransform({1, 1}, {nan, 0}, broken);
    EXPECT_FALSE(map.hasRotation);
    EXPECT_EQ(map.uvOffset.x, 0);
}

// Directions through uv and back, plain and through scipy's rotation with a uv transform.
TEST(IblLatLong, DirectionsSurviveTheRoundTrip) {
    const std::string text = vessa_sdk::testing::commandOutput(
        "/usr/bin/python3 " VESSA_LIGHTS_TESTDATA "/ibl_oracle.py rotation 7 400");
    std::istringstream in(text);
    double matrix[9];
    for (double& m : matrix) ASSERT_TRUE(in >> m) << text;
    std::vector<double3> directions;
    for (double x, y, z; in >> x >> y >> z;) directions.push_back(double3(x, y, z));
    ASSERT_EQ(directions.size(), 400u);

    for (const double3& d : directions) {
        const double3 back = latLongDirection(latLongUv(d));
        EXPECT_NEAR(back.x, d.x, 1e-6);
        EXPECT_NEAR(back.y, d.y, 1e-6);
        EXPECT_NEAR(back.z, d.z, 1e-6);
    }

    IblSphericalMap map;
    // Scales of 1/n: the image repeats a whole number of times, so uv has one direction.
    map.setTransform({1, 0.5}, {0.25, -0.125}, matrix);
    ASSERT_TRUE(map.hasRotation);
    ASSERT_TRUE(map.hasUvTransform);
    for (const double3& d : directions) {
        double3 turned = d;
        const float2 uv = map.directionToUv(turned);
        for (int i = 0; i < 3; ++i) {
            const double expected =
                matrix[3 * i] * d.x + matrix[3 * i + 1] * d.y + matrix[3 * i + 2] * d.z;
            EXPECT_NEAR((&turned.x)[i], expected, 1e-6);
        }
        const uint32 cell = IblSphericalMap::cellOf(uv);
        const float2 jitter(uv.x / IblSphericalMap::kBelowOne * 2048 - float(cell % 2048),
                            uv.y / IblSphericalMap::kBelowOne * 1024 - float(cell / 2048));
        float2 cellUv;
        const float3 back = map.cellToDirection(cellUv, cell, jitter);
        // Float rotations both ways and the float uv transform (whose wrap near 2 keeps an ulp
        // of 2.4e-7) each add rounding to uv's; the plain mapping above holds 1e-6.
        EXPECT_NEAR(back.x, d.x, 1e-5);
        EXPECT_NEAR(back.y, d.y, 1e-5);
        EXPECT_NEAR(back.z, d.z, 1e-5);
        EXPECT_NEAR(cellUv.x, uv.x, 1e-6);
        EXPECT_NEAR(cellUv.y, uv.y, 1e-6);
    }
}

struct IblMapFixture : ::testing::Test {
    // Builds the map of the held image for a world of radius 1, where area densities are
    // solid-angle densities.
    void build() {
        dome.map.create(dome.emitter, 1);
        dome.map.setRadius(1);
    }
    Vector<double> weights(bool parallel) {
        Vector<double> out;
        EXPECT_TRUE(cellWeights(out, *dome.emitter.image, parallel));
        return out;
    }
    // A cell's probability from the table.
    double mass(uint32 cell) const {
        const CdfTree8& cdf = dome.map.cdf;
        return (double(cdf.cdf[cell]) - (cell ? double(cdf.cdf[cell - 1]) : 0)) / cdf.total;
    }

    // The map placed as the render world places it.
    const Instance& placed() {
        if (!instance)
            instance = std::make_unique<Instance>(0, vessa_sdk::Path(), 0, &dome.map,
                                                  math::Mat4d::scale(1, 1, 1), &dome.emitter,
                                                  PartMaterialMap(), 0);
        return *instance;
    }

    Ibl dome;
    std::unique_ptr<Instance> instance;
    Uniforms random;
};

TEST_F(IblMapFixture, OnePixelWeighsEveryCellByItsShare) {
    holdImage(dome.emitter.image, 1, 1, [](uint32, uint32) { return math::Vec3f(0.5f, 2, 1); });
    const Vector<double> w = weights(false);
    for (uint32 cell : {0u, 1u, 2047u, 2048u * 511 + 77, IblSphericalMap::kCells - 1})
        EXPECT_NEAR(w[cell], 2.0 / 2048 / 1024, 1e-12) << cell;
    build();
    EXPECT_TRUE(dome.map.sampled());
}

// The mean of a constant image, summed in another order, must not zero every pixel; a black
// image leaves nothing to sample, and every density reads -1 rather than NaN.
TEST_F(IblMapFixture, ConstantAndBlackImagesStaySound) {
    holdImage(dome.emitter.image, 96, 48,
              [](uint32, uint32) { return math::Vec3f(0.1f, 0.1f, 0.1f); });
    build();
    ASSERT_TRUE(dome.map.sampled());
    for (uint32 cell : {0u, 1024u * 2048 / 2, IblSphericalMap::kCells - 1}) {
        const double density = dome.map.cellDensity(cell);
        // Every cell equally likely, over its solid angle, within the float table's steps: a
        // running sum near the total moves by its ulp, against a weight of total / 2^21.
        const double cellAngle = dome.map.rowWeight[cell / 2048] * kPi / 512;
        const double total = dome.map.cdf.total;
        const double step = std::nextafter(float(total), INFINITY) - float(total);
        EXPECT_NEAR(density, 0x1p-21 / cellAngle, 0x1p-21 / cellAngle * step / (total * 0x1p-21))
            << cell;
    }

    holdImage(dome.emitter.image, 64, 32, [](uint32, uint32) { return math::Vec3f(0, 0, 0); });
    build();
    EXPECT_FALSE(dome.map.sampled());
    const Intersector* map = nullptr;
    const Emitter* light = nullptr;
    EXPECT_FALSE(dome.importanceMap(map, light));
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(dome.directionPdf(0), -1);
    SurfaceSample sample;
    EXPECT_FALSE(dome.map.samplePoint(sample, placed(), 0.5f, float2(0.5f, 0.5f)));
}

// Pixels below the mean count as black, one at the mean still counts; NaN, infinite and negative
// values count as 0 and cannot own the map.
TEST_F(IblMapFixture, DarkAndInvalidPixelsWeighNothing) {
    const float nan = std::nanf(""), inf = INFINITY;
    // 8 x 8 cells per pixel: cell row r and column c read pixel (c / 8, r / 8).
    holdImage(dome.emitter.image, 256, 128, [&](uint32 x, uint32 y) {
        if (y == 0 && x < 4) return math::Vec3f(x == 0 ? nan : inf, x == 2 ? -5.0f : 1.0f, 0);
        return math::Vec3f(x < 128 ? 1.0f : 0.5f, 0, 0);
    });
    const ImageStatistics stats = imageStatistics(*dome.emitter.image, true);
    EXPECT_FLOAT_EQ(stats.maximum, 1);
    const uint32 dim = 2048 * 80 + 2000, bright = 2048 * 80 + 10;
    const Vector<double> w = weights(true);
    EXPECT_EQ(w[dim], 0) << "below the mean";
    EXPECT_EQ(w[bright], 1.0 / 64) << "above the mean, an eighth of the pixel each way";
    EXPECT_EQ(w[0], 1.0 / 64) << "NaN and infinity read as 0, green 1 counts";
    EXPECT_EQ(w[16], 0) << "the negative green reads as 0, and 0 is below the mean";
    build();
    EXPECT_EQ(dome.map.cellDensity(dim), -1);
    EXPECT_EQ(dome.map.pdfFrom(placed(), dim, nullptr), -1);
    EXPECT_EQ(dome.map.pdfArea(dim, placed()), 0);
    EXPECT_GT(dome.map.cellDensity(bright), 0);

    // Exactly at the mean: every pixel of a constant image is the mean.
    holdImage(dome.emitter.image, 64, 32, [](uint32, uint32) { return math::Vec3f(0.3f, 0, 0); });
    const Vector<double> flat = weights(false);
    EXPECT_GT(flat[12345], 0) << "a pixel at the mean counts";
}

TEST_F(IblMapFixture, OneHotPixelDrawsNearlyEverySample) {
    const uint32 hotX = 1500, hotY = 300;
    holdImage(dome.emitter.image, 2048, 1024, [&](uint32 x, uint32 y) {
        const float base = 0.05f + 0.005f * float((x * 7 + y * 3) % 5);
        return x == hotX && y == hotY ? math::Vec3f(5e4f, 4e4f, 3e4f)
                                      : math::Vec3f(base, base, base);
    });
    build();
    const uint32 hotCell = hotY * 2048 + hotX;
    int inside = 0;
    const int count = 4000;
    for (int i = 0; i < count; ++i) {
        SurfaceSample sample;
        ASSERT_TRUE(dome.map.samplePoint(sample, placed(), random.next(),
                                         float2(random.next(), random.next())));
        if (sample.primitive != hotCell) continue;
        ++inside;
        EXPECT_NEAR(sample.pdf, dome.map.cellDensity(hotCell), 1e-6 * sample.pdf);
    }
    EXPECT_GE(inside, count * 99 / 100);

    // Seen from a point, the same draw stands at the world radius from it.
    dome.map.setRadius(5);
    SurfaceSample unit, from;
    from.position = double3(1, 2, 3);
    ASSERT_TRUE(dome.map.samplePoint(unit, placed(), 0.25f, float2(0.5f, 0.75f)));
    ASSERT_TRUE(dome.map.samplePointFrom(from, placed(), nullptr, 0.25f, float2(0.5f, 0.75f)));
    EXPECT_EQ(from.primitive, unit.primitive);
    EXPECT_NEAR(from.position.x, 1 + 5 * unit.position.x, 1e-12);
    EXPECT_NEAR(from.position.z, 3 + 5 * unit.position.z, 1e-12);
    EXPECT_EQ(from.pdf, unit.pdf);
}

// A smooth gradient: the sampled cells follow the cell weights (Pearson's test by scipy over 64
// bands of columns; p > 1e-3 at a fixed seed), and every sample's density is the one the dome
// reports for its direction.
TEST_F(IblMapFixture, SamplesFollowTheWeights) {
    holdImage(dome.emitter.image, 512, 256, [](uint32 x, uint32 y) {
        const float v = 1 + float(x) / 16 + 0.5f * std::sin(float(y) * 0.04f);
        return math::Vec3f(v, 0.5f * v, 0.25f * v);
    });
    build();
    const Vector<double> w = weights(false);
    constexpr int kBands = 64;
    std::vector<double> expected(kBands, 0), observed(kBands, 0);
    double total = 0;
    for (uint32 cell = 0; cell < IblSphericalMap::kCells; ++cell) {
        expected[(cell % 2048) / 32] += w[cell];
        total += w[cell];
    }
    int sameCell = 0;
    for (int i = 0; i < 20000; ++i) {
        SurfaceSample sample;
        ASSERT_TRUE(dome.map.samplePoint(sample, placed(), random.next(),
                                         float2(random.next(), random.next())));
        observed[(sample.primitive % 2048) / 32] += 1;
        if (i % 50) continue;
        EXPECT_NEAR(dome.directionPdf(sample.primitive), sample.pdf, 1e-6 * sample.pdf);
        EnvironmentHit hit;
        dome.map.directionToCell(hit, sample.position, 3);
        EXPECT_EQ(hit.id, 3);
        // A direction rounded to floats may land in the neighbouring cell at an edge.
        const int64 dx = int64(hit.cell % 2048) - int64(sample.primitive % 2048);
        const int64 dy = int64(hit.cell / 2048) - int64(sample.primitive / 2048);
        EXPECT_LE(std::abs(dx) + std::abs(dy), 1) << hit.cell << " " << sample.primitive;
        if (hit.cell == sample.primitive) ++sameCell;
    }
    EXPECT_GT(sameCell, 390);
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "counts.bin");
    for (int b = 0; b < kBands; ++b) {
        if (expected[b] == 0) {
            EXPECT_EQ(observed[b], 0) << "a band below the mean was sampled: " << b;
            continue;
        }
        out.put(observed[b]).put(expected[b] / total);
    }
    ASSERT_TRUE(out.close());
    const std::string p = vessa_sdk::testing::commandOutput(
        "/usr/bin/python3 " VESSA_LIGHTS_TESTDATA "/ibl_oracle.py chisquare " +
        (folder / "counts.bin"));
    EXPECT_GT(std::stod(p), 1e-3) << p;
}

// The dome's irradiance on an upward plane, by importance sampling and by uniform sampling of
// the sphere, agree within three standard errors of their difference.
TEST_F(IblMapFixture, ImportanceAndUniformIrradianceAgree) {
    holdImage(dome.emitter.image, 64, 32, [](uint32 x, uint32 y) {
        const float sky = 0.2f + float(32 - y) / 32;
        return x == 40 && y == 6 ? math::Vec3f(300, 300, 300) : math::Vec3f(sky, sky, sky);
    });
    build();
    dome.emitter.bilinear = false;
    const auto brightness = [&](const float3& d, uint32 cell) {
        double3 wide(d.x, d.y, d.z);
        const float2 uv = dome.map.directionToUv(wide);
        (void)cell;
        return double(dome.emitter.texelNearest(uv, IblSphericalMap::cellOf(uv)).x);
    };
    const int n = 40000;
    double sumI = 0, sumI2 = 0, sumU = 0, sumU2 = 0;
    for (int i = 0; i < n; ++i) {
        SurfaceSample sample;
        ASSERT_TRUE(dome.map.samplePoint(sample, placed(), random.next(),
                                         float2(random.next(), random.next())));
        const float3 d(float(sample.position.x), float(sample.position.y),
                       float(sample.position.z));
        const double f = brightness(d, sample.primitive) * std::max(0.0f, d.z) / sample.pdf;
        sumI += f, sumI2 += f * f;
        const double z = 1 - 2 * double(random.next());
        const double phi = 2 * kPi * random.next();
        const double r = std::sqrt(std::max(0.0, 1 - z * z));
        const float3 u(float(r * std::cos(phi)), float(r * std::sin(phi)), float(z));
        const double g = brightness(u, 0) * std::max(0.0, z) * 4 * kPi;
        sumU += g, sumU2 += g * g;
    }
    const double meanI = sumI / n, meanU = sumU / n;
    const double varI = (sumI2 / n - meanI * meanI) / n, varU = (sumU2 / n - meanU * meanU) / n;
    EXPECT_NEAR(meanI, meanU, 3 * std::sqrt(varI + varU));
    EXPECT_LT(varI, varU) << "importance sampling should be the quieter estimate";
}

// The statistics job on the worker pool, with its spin lock, gives the serial pass's map.
TEST(IblMapConcurrency, ParallelBuildMatchesSerialBitForBit) {
    ImageTextureRef image;
    holdImage(image, 600, 300, [](uint32 x, uint32 y) {
        const float v = float((x * 2654435761u + y * 40503u) % 1000) / 250;
        return math::Vec3f(v, 0.5f * v, float(y % 7));
    });
    const ImageStatistics serial = imageStatistics(*image, false);
    const ImageStatistics parallel = imageStatistics(*image, true);
    EXPECT_EQ(serial.maximum, parallel.maximum);
    EXPECT_NEAR(serial.sum, parallel.sum, 1e-9 * serial.sum);
    Vector<double> a, b;
    ASSERT_TRUE(cellWeights(a, *image, false));
    ASSERT_TRUE(cellWeights(b, *image, true));
    uint32 differing = 0;
    for (uint32 cell = 0; cell < IblSphericalMap::kCells; ++cell) differing += a[cell] != b[cell];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace qm::vessa
