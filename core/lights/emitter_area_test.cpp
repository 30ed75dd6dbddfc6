#include "core/lights/emitter_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/render_world_flags.h"
#include "core/geometry/surface_hit.h"
#include "core/lights/light_hit.h"
#include "core/lights/light_units.h"
#include "core/materials/shading_records.h"
#include "core/testing/geometry_scene_test_support.h"
#include "core/testing/light_density_test_support.h"
#include "core/testing/light_scene_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/testing/shape_test_support.h"
#include "core/world/material_makers.h"
#include "corelib/pcg_rng.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using testing::LightSceneFixture;

struct AreaLight : LightSceneFixture {
    std::vector<std::unique_ptr<EmitterArea>> made;

    EmitterArea& read(const vessa_sdk::Node& from) {
        made.push_back(std::make_unique<EmitterArea>(from));
        return *made.back();
    }
    // An emitter behind a projector of the aperture and energy mode.
    EmitterArea& projected(double aperture, const char* energy) {
        vessa_sdk::Node node = emitter("lux", 1);
        vessa_sdk::Node projector = create("emitterProjector", "projector");
        projector.input("aperture").setReal(aperture);
        projector.input("energy").setString(energy);
        node.input("projector").setNode(projector);
        return read(node);
    }
    // The radiance of a set-up hit whose record holds 1 at every wavelength, arriving at the
    // given angle in degrees from the normal.
    static float radianceAt(const EmitterArea& light, double degrees) {
        testing::StateBlock block(light.shadingRecordSize);
        ShadingState& state = block.state();
        state.frame = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
        std::fill(std::begin(state.record<EmitterArea::HitRecord>().emitted),
                  std::end(state.record<EmitterArea::HitRecord>().emitted), 1.0f);
        const double radians = degrees * 0.017453292519943295;
        float out[8];
        light.radiance(out, state, float3(float(std::sin(radians)), 0, float(-std::cos(radians))));
        return out[3];
    }
};

TEST_F(AreaLight, ProjectorRows) {
    struct Case {
        double aperture;
        const char* energy;
        float cone;
        float inside, outside;  // radiance 1 degree inside and outside the cone's edge
    };
    // The cosine of half the aperture as the light computes it.
    const auto cone = [](double aperture) {
        return float(std::cos(aperture * 0.008726646259971648));
    };
    const float cos45 = cone(90);
    const Case cases[] = {
        {90, "focus", cos45, float(1 / (1 - double(cos45))), 0},
        {90, "FOCUS", cos45, float(1 / (1 - double(cos45))), 0},
        {90, "waste", cos45, 1, 0},
        {0.05, "waste", cone(0.1), 1, 0},
        {180, "waste", cone(179.9999), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aperture);
        const EmitterArea& light = projected(c.aperture, c.energy);
        EXPECT_TRUE(light.hasProjector);
        EXPECT_EQ(light.coneCosine, c.cone);
        const double edge = std::acos(double(c.cone)) / 0.017453292519943295;
        EXPECT_NEAR(radianceAt(light, std::max(0.0, edge - 1)), c.inside, 1e-5f * c.inside);
        if (edge + 1 < 90) EXPECT_EQ(radianceAt(light, edge + 1), c.outside);
        EXPECT_LE(light.spreadCosine(), 0.994f);
    }
    // Without a projector, or with a node of another type there, every direction emits.
    vessa_sdk::Node other = emitter("lux", 1, "other");
    other.input("projector").setNode(create("filterCaustics", "filter"));
    for (const EmitterArea* light : {&read(emitter("lux", 1, "bare")), &read(other)}) {
        EXPECT_FALSE(light->hasProjector);
        EXPECT_EQ(radianceAt(*light, 80), 1.0f);
        EXPECT_EQ(light->spreadCosine(), 0.0f);
    }
}

// A quad light of the size with its light record, and a light sample on it.
struct PlacedQuad {
    QuadSurface quad;
    std::unique_ptr<testing::PlacedShape> placed;

    PlacedQuad(float width, float height) {
        quad.setSize(width, height);
        placed = std::make_unique<testing::PlacedShape>(quad, testing::placement(1, 1, 1, 0, 0, 0));
    }
    const Instance& instance() const { return placed->instance; }
};

// The radiance of the light at every grid bin toward `direction` from a point of normal `normal`.
std::vector<double> gridRadiance(const EmitterArea& light, const Instance& instance,
                                 const float3& normal, const float3& direction) {
    std::vector<double> spectrum;
    LightSample sample;
    sample.light = &instance;
    sample.lightNormal = normal;
    UvChannels uvs = {};
    for (uint32 first = 0; first < kSpectralBins; first += 8) {
        float out[8];
        light.radianceToward(out, testing::gridSet(first), sample, direction, uvs);
        spectrum.insert(spectrum.end(), std::begin(out), std::end(out));
    }
    return spectrum;
}

int photometricOracle(double expected, double tolerance, const std::vector<double>& radiance) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "radiance.bin";
    qm::testing::BinaryWriter out(path);
    out.put(expected).put(tolerance).put(1.0).put(radiance.data(), radiance.size());
    if (!out.close()) return -1;
    return qm::testing::runOracle(VESSA_LIGHTS_TESTDATA, "lights_oracle.py", "photometric " + path);
}

TEST_F(AreaLight, ALumenEmitterSendsItsFluxOverBothFaces) {
    // The flux as a Monte-Carlo sum over the quad (uniform points) and the emitted rays of both
    // faces; the radiance is uniform, so the sum's error is the sampler's alone, well inside 2 %.
    PlacedQuad quad(2, 0.5f);
    EmitterArea& light = read(emitter("lumen", 1000));
    light.worldCenter = double3(0, 0, 0);
    light.worldRadius = 10;
    PcgRng rng(7);
    constexpr int kSamples = 512;
    std::vector<double> flux(kSpectralBins, 0.0);
    for (int n = 0; n < kSamples; ++n) {
        SurfaceSample point;
        ASSERT_TRUE(quad.quad.samplePoint(point, quad.instance(), rng.uniformFloat(),
                                          {rng.uniformFloat(), rng.uniformFloat()}));
        for (float side : {1.0f, -1.0f}) {
            Frame frame;
            Frame::fromNormal(frame, point.normal * side);
            float power[8];
            double3 origin, direction;
            const double pdf = light.sampleEmission(power, origin, point.position, direction, frame,
                                                    {rng.uniformFloat(), rng.uniformFloat()});
            if (!(pdf > 0)) continue;
            const std::vector<double> radiance =
                gridRadiance(light, quad.instance(), frame.normal, narrow(direction));
            for (uint32 k = 0; k < kSpectralBins; ++k)
                flux[k] += radiance[k] * power[0] / point.pdf / kSamples;
        }
    }
    EXPECT_EQ(photometricOracle(1000, 0.02, flux), 0);
}

TEST_F(AreaLight, ACandelaEmitterHasItsIntensityOnTheAxis) {
    PlacedQuad quad(0.5f, 0.5f);
    const EmitterArea& light = read(emitter("candela", 250));
    EXPECT_TRUE(light.lightFlags & kLightEnergyOverArea);
    // The radiance is uniform over the quad, so its intensity is the radiance times the area.
    std::vector<double> intensity =
        gridRadiance(light, quad.instance(), float3(0, 0, 1), float3(0, 0, 1));
    for (double& value : intensity) value *= 0.25;
    EXPECT_EQ(photometricOracle(250, 0.02, intensity), 0);
}

TEST_F(AreaLight, EnergyOverAreaIsSharedOutOverTheInstance) {
    PlacedQuad quad(2, 1);
    struct Case {
        const char* unit;
        double divisor;
    };
    for (const Case& c :
         {Case{"lumen", 2}, Case{"lux", 1}, Case{"watts", 2}, Case{"radiance", 1}}) {
        SCOPED_TRACE(c.unit);
        const EmitterArea& light = read(emitter(c.unit, 10, c.unit));
        const std::vector<double> radiance =
            gridRadiance(light, quad.instance(), float3(0, 0, 1), float3(0, 0.6f, 0.8f));
        float expected[8];
        emissionFromRgb(expected, math::Vec3f(1, 1, 1), testing::gridSet(120));
        EXPECT_FLOAT_EQ(float(radiance[123]),
                        float(expected[3] * 10 * light.unitScale / c.divisor));
        // What a ray that hits the light brings back is the same.
        LightHit hit;
        hit.instance = &quad.instance();
        hit.geometricNormal = float3(0, 0, 1);
        hit.direction = float3(0, -0.6f, -0.8f);
        float atHit[8];
        light.radianceAtHit(atHit, testing::gridSet(120), hit);
        EXPECT_FLOAT_EQ(atHit[3], float(radiance[123]));
    }
}

TEST_F(AreaLight, SpectraAreRescaledToTheReferenceWhiteExceptForSource) {
    // A flat spectrum of 2 from 300 to 800 nm: "source" keeps it, any other unit scales it so
    // that its photometric value is the reference white's.
    testing::lightTestAnswers().spectrum = {300, 2, 800, 2};
    RegularSpectrum flat;
    ASSERT_TRUE(flat.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm));
    flat.fill(2);
    const double rescaled = 2 * referenceWhite().luminous / flat.luminance();
    struct Case {
        const char* unit;
        const char* source;
        double value;
    };
    const Case cases[] = {
        {"source", "lightSpd", 2},
        {"lumen", "lightSpd", rescaled},
        {"source", "lightTemperature", 2},
        {"watts", "lightTemperature", rescaled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.source);
        vessa_sdk::Node node = emitter(c.unit, 1, (std::string(c.unit) + c.source).c_str());
        connectColour(node, c.source);
        const EmitterArea& light = read(node);
        EXPECT_EQ(bool(light.spdNode), std::string(c.source) == "lightSpd");
        EXPECT_EQ(bool(light.temperatureNode), std::string(c.source) == "lightTemperature");
        EXPECT_FALSE(light.kindFlags & Material::kUniformColour);
        for (uint32 k : {0u, 100u, 255u}) EXPECT_NEAR(light.spectrum[k], c.value, 1e-4 * c.value);
    }
    // A connected colour of another kind is a texture; an unconnected one is uniform.
    vessa_sdk::Node textured = emitter("lux", 1, "textured");
    connectColour(textured, "lightColour");
    EXPECT_TRUE(read(textured).isTextured());
    EXPECT_TRUE(read(emitter("lux", 1, "uniform")).kindFlags & Material::kUniformColour);
}

// A built-in spd node behind the colour: the light emits, at a path's eight wavelengths, the
// node's curve resampled to the grid (which numpy interpolates on its own) times its energy in
// the source unit.
TEST_F(AreaLight, EmitsTheCurveOfAConnectedSpdNode) {
    vessa_sdk::Node lamp = create("spd", "lamp");
    ASSERT_TRUE(lamp.input("type").setString("FluorBank_5500K_4ft_NoEggcrate"));
    ASSERT_TRUE(lamp.nodePrep());
    vessa_sdk::Node node = emitter("source", 3, "lit");
    ASSERT_TRUE(node.input("color").connect(lamp.output("outColor")));
    const EmitterArea& light = read(node);
    ASSERT_TRUE(light.spdNode);
    BufRef curve;
    ASSERT_TRUE(lamp.output("outSpectrum").impl()->asBuffer(curve, nullptr));
    ASSERT_EQ(curve.count, 101u);
    PlacedQuad quad(1, 1);
    qm::testing::TempFolder folder;
    const std::string path = folder / "resampled.bin";
    qm::testing::BinaryWriter out(path);
    out.put(double(curve.count)).put(static_cast<const double*>(curve.ptr), 2 * curve.count);
    for (double radiance :
         gridRadiance(light, quad.instance(), float3(0, 0, 1), float3(0, 0.6f, 0.8f)))
        out.put(radiance / (3 * double(light.unitScale)));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        qm::testing::runOracle(VESSA_LIGHTS_TESTDATA, "lights_oracle.py", "resampled " + path), 0);
}

TEST_F(AreaLight, BadValuesGiveADarkLightAndOneWarning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> spectrum;  // of a connected spd node, when not empty
        double energy;
        const char* warning;
    };
    const Case cases[] = {
        {"invisible", {400, 0, 700, 0}, 1, "Emitter 'invisible' has a spectrum without visible"},
        {"nanPairs", {nan, nan, 500, 1}, 1, "Emitter 'nanPairs' has a spectrum that is not a"},
        {"nanEnergy", {}, nan, "Emitter 'nanEnergy' has a energy that is not a finite number"},
    };
    PlacedQuad quad(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::lightTestAnswers().spectrum = c.spectrum;
        vessa_sdk::Node node = emitter("lux", c.energy, c.name);
        if (!c.spectrum.empty()) connectColour(node, "lightSpd");
        std::unique_ptr<EmitterArea> light;
        const std::string log =
            qm::testing::consoleOutputOf([&] { light = std::make_unique<EmitterArea>(node); });
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        EXPECT_EQ(log.find("Emitter '", log.find("Emitter '") + 1), std::string::npos) << log;
        for (double value : gridRadiance(*light, quad.instance(), float3(0, 0, 1), float3(0, 0, 1)))
            ASSERT_EQ(value, 0.0);
    }
}

// The regimes of an area light's emitted rays: far outside the world, near it, and behind a
// projector.
TEST_F(AreaLight, EmittedRayDensities) {
    EmitterArea& plain = read(emitter("lux", 1, "plain"));
    plain.worldCenter = double3(1, 2, 3);
    plain.worldRadius = 1;
    EmitterArea& cone = projected(60, "waste");
    Frame tilted, upright;
    Frame::fromNormal(tilted, float3::normalized(float3(0, 0.3f, 1)));
    Frame::fromNormal(upright, float3(0, 0, 1));
    const double3 far = double3(1, 2, -7), near = double3(1, 2, 3.5);
    const auto regime = [](const char* name, const EmitterArea& light, const double3& point,
                           const Frame& frame, const double3& axis, double lowest) {
        testing::DensityRegime made;
        made.name = name;
        made.axis = axis;
        made.lowestCosine = lowest;
        made.sample = [&light, point, frame](const math::Vec2d& u) {
            float power[8];
            testing::EmittedRay ray;
            double3 origin;
            ray.pdf = light.sampleEmission(power, origin, point, ray.direction, frame, u);
            return ray;
        };
        made.pdf = [&light, point, frame](const double3& direction) {
            return light.directionPdf(toLocal(frame, direction), point, frame);
        };
        return made;
    };
    // Ten radii away the world's sphere subtends asin(1 / 10).
    const double farEdge = std::cos(std::asin(0.1) * 1.1);
    const testing::DensityRegime regimes[] = {
        regime("far", plain, far, tilted, double3(0, 0, 1), farEdge),
        regime("near", plain, near, upright, double3(0, 0, 1), 0),
        regime("projector", cone, near, tilted, wide(tilted.normal), double(cone.coneCosine)),
    };
    for (const testing::DensityRegime& r : regimes) testing::checkDensity(r, 20000, 11);

    // A far light's rays start on its side of the world's sphere and meet the sphere.
    PcgRng rng(3);
    for (int n = 0; n < 64; ++n) {
        float power[8];
        double3 origin, direction;
        ASSERT_GT(plain.sampleEmission(power, origin, far, direction, tilted,
                                       {rng.uniformFloat(), rng.uniformFloat()}),
                  0);
        const double3 toCentre = plain.worldCenter - origin;
        EXPECT_GT(double3::dot(toCentre, toCentre), 1.0);
        const double along = double3::dot(toCentre, direction);
        EXPECT_LE(double3::dot(toCentre, toCentre) - along * along, 1.0 + 1e-6);
    }
}

TEST_F(AreaLight, MakerServesAreaLightsFromTheirEmitterNode) {
    const MaterialMaker maker = materialMaker(MaterialClass::EmitterArea);
    ASSERT_TRUE(maker.make && maker.update);
    vessa_sdk::Node node = emitter("lux", 3);
    std::unique_ptr<Material> material = maker.make(node);
    auto* light = dynamic_cast<EmitterArea*>(material.get());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->energy, 3.0f);
    node.input("energy").setReal(5);
    EXPECT_TRUE(maker.update(*light, MaterialUpdate{}));
    EXPECT_EQ(light->energy, 5.0f);
    EXPECT_EQ(light->shadingRecordSize, ShadingState::kHeaderSize + 32);
    EXPECT_EQ(light->contributionCount, 0);
    light->prepare();
    EXPECT_TRUE(light->isPrepared());
}

// The surface factory gives an "areaLight" an emitter node of its own; with the real makers the
// render world makes the area light from it, in lumens or, scaled by area, in lux.
struct AreaLightNode : testing::GeometrySceneFixture {
    void SetUp() override {
        makerChoice = MakerChoice::Own;
        GeometrySceneFixture::SetUp();
    }
};

TEST_F(AreaLightNode, BecomesAnAreaLightThroughItsEmitterNode) {
    struct Case {
        const char* output;
        uint8 unit;
        bool overArea;
    };
    for (const Case& c :
         {Case{"absolute", Emitter::kLumen, true}, Case{"scaleByArea", Emitter::kLux, false}}) {
        SCOPED_TRACE(c.output);
        const std::string name = std::string("panel") + (c.overArea ? "A" : "B");
        vessa_sdk::Node panel = under(world, "areaLight", name.c_str());
        panel.input("output").setString(c.output);
        panel.input("intensity").setReal(3);
        panel.input("multiplier").setReal(2);
        Material* material = nullptr;
        ASSERT_NE(update(panel, &material), nullptr);
        auto* light = dynamic_cast<EmitterArea*>(material);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->node.name(), (name + "_e").c_str());
        EXPECT_EQ(light->unit, c.unit);
        EXPECT_EQ((light->lightFlags & kLightEnergyOverArea) != 0, c.overArea);
        EXPECT_EQ(light->energy, 48.0f);
        EXPECT_EQ(light->shadingRecordSize, ShadingState::kHeaderSize + 32);
    }
}

}  // namespace
}  // namespace qm::vessa
