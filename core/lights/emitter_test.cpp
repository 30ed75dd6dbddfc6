/*
 * Checks what the emitter base reads from a node: unit and scale, flags, fractions, falloff,
 * colour, radius ramp and priority, along with its shading setup and the concentric disk mapping.
 * Small node types defined at the top answer colours, spectra and reals from one shared set of
 * test answers, so that inputs can be connected as well as set. Most tests build a node through
 * the fixture, read it into a light class that adds nothing, and compare the public fields.
 */
#include "core/world/emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/render_world_flags.h"
#include "core/lights/light_units.h"
#include "core/materials/shading_records.h"
#include "core/sampling/concentric_disk.h"
#include "core/sampling/spectral_bases.h"
#include "core/testing/light_scene_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/values/eval_ctx.h"

// The test node types' entry points, found by name in this program. A type's Eval is bound only
// beside an Init and a Free; these nodes keep no record.
#define VESSA_TEST_NODE_RECORD(type)                                            \
    QM_C_API bool type##Init(const qm::vessa_sdk::interfaces::INode*, void**) { \
        return true;                                                            \
    }                                                                           \
    QM_C_API bool type##Free(const qm::vessa_sdk::interfaces::INode*, void**) { \
        return true;                                                            \
    }
// Each name here needs a matching Eval function below, because the entry points are found by type
// name plus suffix.
VESSA_TEST_NODE_RECORD(lightColour)
VESSA_TEST_NODE_RECORD(lightReal)
VESSA_TEST_NODE_RECORD(lightTemperature)
VESSA_TEST_NODE_RECORD(lightSpd)
#undef VESSA_TEST_NODE_RECORD

namespace {

// The colour sources answer the test's colour on outColor and its spectrum on outSpectrum.
bool answerColourOrSpectrum(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    // The answers are shared by every test node type, so what a test stores there is what its
    // connected inputs evaluate to.
    const qm::vessa::testing::LightTestAnswers& answers = qm::vessa::testing::lightTestAnswers();
    // The buffer type of the requested output decides what `out` points to, so the check has to
    // come before the cast. With no context or no output the colour is written.
    if (ctx && ctx->output() && ctx->output()->bufferType() == qm::DataType::Vec2d)
        *static_cast<qm::BufRef*>(out) = answers.spectrumBuffer();
    else
        *static_cast<qm::math::Rgba*>(out) = answers.colour;
    return true;
}

}  // namespace

QM_C_API bool lightColourEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    return answerColourOrSpectrum(ctx, out);
}
QM_C_API bool lightTemperatureEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    return answerColourOrSpectrum(ctx, out);
}
QM_C_API bool lightSpdEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    return answerColourOrSpectrum(ctx, out);
}
// Writes a double, unlike the colour nodes, so it fits only an output that carries a real.
QM_C_API bool lightRealEval(qm::vessa_sdk::EvalCtx*, void* out) {
    *static_cast<double*>(out) = qm::vessa::testing::lightTestAnswers().real;
    return true;
}

namespace qm::vessa {
namespace {

using testing::LightSceneFixture;

// The base's reading alone: a light class that adds nothing.
struct PlainEmitter : Emitter {
    using Emitter::Emitter;
    // Sets the prepared flag and nothing else, so the fields stay as update left them.
    void prepare() override { kindFlags |= kPrepared; }
};

struct EmitterInputs : LightSceneFixture {
    // Held by pointer, so the references handed out by read stay valid when the vector grows.
    std::vector<std::unique_ptr<PlainEmitter>> made;

    // An emitter read from the node, kept for the test.
    const PlainEmitter& read(const vessa_sdk::Node& from) {
        made.push_back(std::make_unique<PlainEmitter>(from));
        // The inputs are read by this explicit update, so a test must finish editing its node
        // before calling read.
        made.back()->update(from);
        return *made.back();
    }
};

// Runs through the unit names with one efficacy. Names match in any letter case, as \"LUX\" and
// \"Luminance\" show, and an unknown name such as \"furlong\" falls back to luminance, code 3. The
// \"source\" unit shares the scale of lux but has a code of its own.
TEST_F(EmitterInputs, UnitsOfRealNodes) {
    const ReferenceWhite& white = referenceWhite();
    const double luminous = white.luminous;
    struct Case {
        const char* unit;
        uint8 code;
        bool overArea;
        double scale;  // before the narrowing to float
    };
    // The efficacy is rounded to float and widened again, which differs slightly from the 198.217
    // set on the node; the expected scales are built from the rounded value because they are
    // compared exactly.
    const double efficacy = double(198.217f);
    // Mathematically this is luminous / efficacy, as the white's radiometric value cancels out.
    // The radiometric units divide by it, the photometric ones by luminous.
    const double radiometric = luminous / (efficacy * white.radiometric) * white.radiometric;
    const Case cases[] = {
        {"lumen", 0, true, 0.15915493866300567 / luminous},
        {"LUX", 1, false, 0.15915493866300567 / luminous},
        {"candela", 2, true, 1 / luminous},
        {"Luminance", 3, false, 1 / luminous},
        {"watts", 4, true, 0.15915493866300567 / radiometric},
        {"exitance", 5, false, 0.15915493866300567 / radiometric},
        {"intensity", 6, true, 1 / radiometric},
        {"radiance", 7, false, 1 / radiometric},
        {"source", 8, false, 0.15915493866300567 / luminous},
        {"furlong", 3, false, 1 / luminous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        vessa_sdk::Node node = emitter(c.unit, 10);
        node.input("efficacy").setReal(198.217);
        const PlainEmitter& light = read(node);
        EXPECT_EQ(light.unit, c.code);
        // Of the units here, lumen, candela, watts and intensity are spread over the light's area;
        // the others are already per area or have no such step.
        EXPECT_EQ((light.lightFlags & kLightEnergyOverArea) != 0, c.overArea);
        EXPECT_EQ(light.unitScale, float(c.scale));
        EXPECT_EQ(light.luminousReference, luminous);
        // Needs a tolerance because the reference comes from the rounded efficacy, while the
        // expected value uses the unrounded 198.217.
        EXPECT_NEAR(light.radiometricReference, luminous / 198.217, 1e-6 * luminous / 198.217);
    }
}

// Rebuilds the white spectrum from the emission function, writes it to a file beside the two
// reference values, and lets an external script judge whether they agree.
TEST_F(EmitterInputs, ReferenceWhiteMatchesItsFormulaAndTheLuminosityCurve) {
    RegularSpectrum white;
    ASSERT_TRUE(white.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm));
    // White as the emitters emit it, on the grid.
    for (uint32 first = 0; first < kSpectralBins; first += 8) {
        // The spectrum is evaluated eight wavelengths at a time, so the bin count has to be a
        // multiple of 8 or the last block would run past the final bin.
        float emitted[8];
        emissionFromRgb(emitted, math::Vec3f(1, 1, 1), testing::gridSet(first));
        for (uint32 j = 0; j < 8; ++j) white.values[first + j] = emitted[j];
    }
    qm::testing::TempFolder folder;
    const std::string path = folder / "white.bin";
    qm::testing::BinaryWriter out(path);
    // The two reference values come first and the bins after them; the script has to read the file
    // in the same order.
    out.put(referenceWhite().luminous).put(referenceWhite().radiometric);
    out.put(white.values.data(), white.count);
    // The file is closed before the script starts, so that everything written has reached it.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_LIGHTS_TESTDATA, "lights_oracle.py", "white " + path),
              0);
}

TEST_F(EmitterInputs, LightNodesUseLuminanceAndIgnoreEmitterInputs) {
    // For these types the unit is luminance with a scale of 1 / luminous, and no flag is set, not
    // even the area flag that a lumen emitter gets.
    for (const char* type : {"testLight", "areaLight", "directionalLight"}) {
        SCOPED_TRACE(type);
        vessa_sdk::Node node = create(type, type);
        const PlainEmitter& light = read(node);
        EXPECT_EQ(light.unit, Emitter::kLuminance);
        EXPECT_EQ(light.unitScale, float(1 / referenceWhite().luminous));
        EXPECT_EQ(light.diffuseFraction, 1.0f);
        EXPECT_EQ(light.lightFlags, 0);
        EXPECT_EQ(light.radiometricReference, referenceWhite().radiometric);
    }
    // A node that is neither keeps the unit it had and a scale of 1.
    PlainEmitter light(vessa_sdk::Node{});
    // Set to something other than luminance first, so that an update which reset the unit would be
    // noticed.
    light.unit = Emitter::kWatts;
    light.update(create("lambert", "paint"));
    EXPECT_EQ(light.unit, Emitter::kWatts);
    EXPECT_EQ(light.unitScale, 1.0f);
}

TEST_F(EmitterInputs, RadiusRampInTheNodesUnit) {
    vessa_sdk::Node node = emitter("lumen", 1);
    vessa_sdk::Node ramp = create("rampInOut", "ramp");
    // Applies to all four distances below: 10 centimeters is read as 0.1 and 200 as 2, so the
    // light holds metres.
    ramp.input("unit").setString("centimeter");
    ramp.input("in").input("start").setReal(10);
    ramp.input("in").input("end").setReal(20);
    ramp.input("out").input("start").setReal(100);
    ramp.input("out").input("end").setReal(200);
    node.input("radius").setNode(ramp);
    const PlainEmitter& light = read(node);
    EXPECT_DOUBLE_EQ(light.radiusInStart, 0.1);
    EXPECT_DOUBLE_EQ(light.radiusInEnd, 0.2);
    EXPECT_DOUBLE_EQ(light.radiusOutStart, 1);
    EXPECT_DOUBLE_EQ(light.radiusOutEnd, 2);
    EXPECT_TRUE(light.lightFlags & kLightHasRadiusRamp);
}

TEST_F(EmitterInputs, NodesOfAnotherTypeAtCausticsAndRadiusAreLoggedAndIgnored) {
    vessa_sdk::Node node = emitter("lumen", 1);
    node.input("radius").setNode(create("filterCaustics", "filter"));
    node.input("caustics").setNode(create("rampInOut", "ramp"));
    PlainEmitter light(node);
    // Only the output of this update is captured; anything logged during construction stays out of
    // the text searched.
    const std::string log = qm::testing::consoleOutputOf([&] { light.update(node); });
    EXPECT_NE(log.find("Unexpected filterCaustics node (filter) found at emitter[\"radius\"] "
                       "(expected rampInOut)."),
              std::string::npos)
        << log;
    // This message names no expected type, unlike the one for the radius.
    EXPECT_NE(log.find("Unexpected rampInOut node (ramp) found at emitter[\"caustics\"]."),
              std::string::npos)
        << log;
    EXPECT_EQ(light.lightFlags &
                  (kLightHasRadiusRamp | kLightNoDirectCaustics | kLightNoIndirectCaustics),
              0);
    // With the wrong node ignored, the end of the outer ramp is 1.
    EXPECT_EQ(light.radiusOutEnd, 1);
}

// Each case edits a fresh lumen emitter and states the full flag word it should get. The plain
// case shows that kLightEnergyOverArea is there from the start, so the other cases list it again
// unless their unit removes it.
TEST_F(EmitterInputs, FlagsFromTheNode) {
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the fixture is passed
        // in for the cases that have to create or connect further nodes.
        void (*edit)(LightSceneFixture& scene, vessa_sdk::Node node);
        uint16 flags;
    };
    const Case cases[] = {
        {"plain", [](LightSceneFixture&, vessa_sdk::Node) {}, kLightEnergyOverArea},
        {"no direct caustics",
         [](LightSceneFixture& scene, vessa_sdk::Node node) {
             vessa_sdk::Node filter = scene.create("filterCaustics", "filter");
             // Only this switch is turned off; the indirect one is left alone and must not raise
             // its flag.
             filter.input("direct").setBool(false);
             node.input("caustics").setNode(filter);
         },
         kLightEnergyOverArea | kLightNoDirectCaustics},
        {"no indirect caustics",
         [](LightSceneFixture& scene, vessa_sdk::Node node) {
             vessa_sdk::Node filter = scene.create("filterCaustics", "filter");
             filter.input("indirect").setBool(false);
             node.input("caustics").setNode(filter);
         },
         kLightEnergyOverArea | kLightNoIndirectCaustics},
        {"half diffuse",
         [](LightSceneFixture&, vessa_sdk::Node node) { node.input("diffuse").setReal(50); },
         kLightEnergyOverArea | kLightPartialContribution},
        {"source unit",
         [](LightSceneFixture&, vessa_sdk::Node node) { node.input("unit").setString("source"); },
         kLightSourceUnit},
        {"source unit of a spectrum",
         [](LightSceneFixture& scene, vessa_sdk::Node node) {
             // With a spectrum connected, the source unit raises no flag at all: compared with the
             // case before, kLightSourceUnit is gone, and the spectrum does not count as a
             // texture.
             node.input("unit").setString("source");
             scene.connectColour(node, "lightSpd");
         },
         0},
        {"textured colour",
         [](LightSceneFixture& scene, vessa_sdk::Node node) {
             scene.connectColour(node, "lightColour");
         },
         kLightEnergyOverArea | kLightTextured},
        {"temperature colour is no texture",
         [](LightSceneFixture& scene, vessa_sdk::Node node) {
             scene.connectColour(node, "lightTemperature");
         },
         kLightEnergyOverArea},
        {"textured opacity",
         [](LightSceneFixture& scene, vessa_sdk::Node node) {
             vessa_sdk::Node real = scene.create("lightReal", "real");
             // A connected opacity is enough to mark the light as textured, even though its colour
             // is constant.
             EXPECT_TRUE(node.input("opacity").connect(real.output("outValue")));
         },
         kLightEnergyOverArea | kLightTextured},
        {"no illumination",
         [](LightSceneFixture&, vessa_sdk::Node node) {
             node.input("illumination").setBool(false);
         },
         kLightEnergyOverArea | kLightNotSampled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vessa_sdk::Node node = emitter("lumen", 1, c.name);
        c.edit(*this, node);
        // Compares the whole word, so a flag set by mistake fails the test just like a missing
        // one.
        EXPECT_EQ(read(node).lightFlags, c.flags);
    }
}

// Diffuse and specular are percentages that end up as fractions from 0 to 1: 50 becomes 0.5, -5
// becomes 0 and 250 becomes 1. Falloff names are matched with their exact case, unlike unit names,
// so \"Linear\" ends up quadratic.
TEST_F(EmitterInputs, FractionsFalloffAndColour) {
    struct Case {
        double diffuse, specular;
        const char* falloff;
        float diffuseFraction, specularFraction;
        uint32 falloffCode;
    };
    // A NaN percentage has to come out as 0; it compares false with both limits, so a plain clamp
    // would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {50, 100, "linear", 0.5f, 1, Emitter::kLinear},
        {-5, 250, "constant", 0, 1, Emitter::kConstant},
        {nan, 100, "Linear", 0, 1, Emitter::kQuadratic},
        {100, 100, "quadratic", 1, 1, Emitter::kQuadratic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.falloff);
        vessa_sdk::Node node = emitter("lumen", 1);
        node.input("diffuse").setReal(c.diffuse);
        node.input("specular").setReal(c.specular);
        node.input("falloff").setString(c.falloff);
        node.input("color").setRgba(math::Rgba(2, 0.5, -1, 1));
        const PlainEmitter& light = read(node);
        EXPECT_EQ(light.diffuseFraction, c.diffuseFraction);
        EXPECT_EQ(light.specularFraction, c.specularFraction);
        EXPECT_EQ(light.falloff, c.falloffCode);
        // Colour is limited from above only: 2 becomes 1, but -1 is kept.
        EXPECT_EQ(light.color, math::Vec3f(1, 0.5f, -1));
        EXPECT_TRUE(light.colorInput);
    }
}

TEST_F(EmitterInputs, ANonFiniteEfficacyGivesADarkLightAndOneWarning) {
    vessa_sdk::Node node = emitter("watts", 1, "lamp");
    node.input("efficacy").setReal(std::numeric_limits<double>::quiet_NaN());
    PlainEmitter light(node);
    // The captured text covers the update alone, which has to set the scale to 0 and name the node
    // in its warning.
    const std::string log = qm::testing::consoleOutputOf([&] { light.update(node); });
    EXPECT_EQ(light.unitScale, 0.0f);
    EXPECT_NE(log.find("Emitter 'lamp' has a efficacy that is not a finite number"),
              std::string::npos)
        << log;
}

TEST_F(EmitterInputs, UpdateMarksALightOfTheLowestPriority) {
    vessa_sdk::Node node = emitter("lumen", 1);
    node.input("priority").setInt(5);
    const PlainEmitter& light = read(node);
    // The priority of 5 on the node does not survive the update; the light gets the smallest value
    // an int32 can hold.
    EXPECT_EQ(light.priority, INT32_MIN);
    // The mask keeps other kind flags out of the comparison, and both bits have to be set.
    EXPECT_EQ(light.kindFlags & (Material::kEmitter | Material::kEmitterCompanion),
              Material::kEmitter | Material::kEmitterCompanion);
    EXPECT_TRUE(light.isEmitter());
    EXPECT_FALSE(light.isSun());
}

TEST_F(EmitterInputs, ShadingSetUpNeedsTheViewAboveTheFrame) {
    const PlainEmitter& light = read(emitter("lumen", 1));
    struct Case {
        float3 wo;
        bool shaded;
    };
    // Normalised, 1e-7 above the plane stays below 1e-6; a normal component of 1e-6 after
    // normalisation passes.
    const Case cases[] = {
        {{1, 0, 1e-7f}, false}, {{1, 0, 1e-6f}, true}, {{0, 3, 4}, true},
        {{0, 0, -1}, false},    {{0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wo.z);
        testing::StateBlock block(ShadingState::kHeaderSize);
        ShadingState& state = block.state();
        // The frame is lined up with the world axes, so the z of each direction is its component
        // along the normal.
        state.frame = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
        testing::ScriptedRandom sampler({{0.5f, 0.5f}});
        EXPECT_EQ(
            light.setupShading(state, sampler, c.wo, float3(0, 0, 1), nullptr, nullptr, 0, false),
            c.shaded);
        // The local direction is checked only where setup succeeded. For {0, 3, 4}, of length 5,
        // it has to come out with length 1.
        if (c.shaded) EXPECT_NEAR(float3::length(state.woLocal), 1.0f, 1e-6f);
    }
}

TEST(ConcentricDiskRows, EachQuadrantOfTheMapping) {
    // Each quadrant's row of the concentric map, its centre and its corners.
    const double quarter = 0.7853981633974483;
    // Each row gives a point of the unit square and its place on the unit disk. The square is
    // first stretched to -1..1, where the larger coordinate gives the radius and the ratio of the
    // two gives the angle. For {0.75, 0.625} that is (0.5, 0.25): radius 0.5 and angle 0.5 *
    // quarter.
    struct Case {
        math::Vec2d u, point;
    };
    const Case cases[] = {
        {{0.5, 0.5}, {0, 0}},
        {{1, 0.5}, {1, 0}},
        {{0.75, 0.625}, {0.5 * std::cos(quarter * 0.5), 0.5 * std::sin(quarter * 0.5)}},
        {{0.5, 1}, {0, 1}},
        {{0.375, 0.75}, {0.5 * std::cos(quarter * 2.5), 0.5 * std::sin(quarter * 2.5)}},
        {{0, 0.5}, {-1, 0}},
        {{0.625, 0}, {std::cos(quarter * 6.25), std::sin(quarter * 6.25)}},
        {{1, 1}, {std::cos(quarter), std::sin(quarter)}},
    };
    for (const Case& c : cases) {
        // The centre row is the special one: both stretched coordinates are 0 there, so their
        // ratio is undefined and the map has to return the origin without dividing.
        const math::Vec2d point = concentricSampleDisk(c.u);
        EXPECT_NEAR(point.x, c.point.x, 1e-12) << c.u.x << " " << c.u.y;
        EXPECT_NEAR(point.y, c.point.y, 1e-12) << c.u.x << " " << c.u.y;
        const math::Vec2f single =
            concentricSampleDiskFloat(math::Vec2f(float(c.u.x), float(c.u.y)));
        // The float version is held to the same points with a tolerance that suits single
        // precision.
        EXPECT_NEAR(single.x, c.point.x, 1e-6) << c.u.x << " " << c.u.y;
        EXPECT_NEAR(single.y, c.point.y, 1e-6) << c.u.x << " " << c.u.y;
    }
}

}  // namespace
}  // namespace qm::vessa
